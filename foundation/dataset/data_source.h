#pragma once

#include <functional>
#include <vector>

#include "foundation/dataset/data_set_types.h"

namespace foundation {

class TDataSet;
class TDataLink;
class TField;

// Connects data links (bound controls) to a dataset and forwards its data events to them.
class TDataSource {
public:
    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    TDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet *dataSet);
    TDataSetState State() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Called by the dataset: runs the source's events, then every link's DataEvent.
    void DataEvent(TDataEvent event, const TDataEventInfo &info);

    std::function<void(TDataSource &)> OnStateChange;
    std::function<void(TDataSource &, TField *)> OnDataChange;
    std::function<void(TDataSource &)> OnUpdateData;

private:
    friend class TDataLink;
    friend class TDataSet;
    void notifyLinks();

    TDataSet *dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TDataLink *> links_;
};

// A bound control's view of a dataset through a data source. Descendants override the
// notifications they care about.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly = false;
    // Set by links that show data on screen (as the class library's visual links).
    bool VisualControl = false;

    // Entry point of every data event; dispatches to the notifications below.
    virtual void DataEvent(TDataEvent event, const TDataEventInfo &info);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField * /*field*/) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void updateState();

    TDataSource *dataSource_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool updating_ = false;
};

}  // namespace foundation
