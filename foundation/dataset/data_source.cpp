/*
 * Keeps two pointer lists in step: this source's entry in its dataset's dataSources_ and each
 * attached link's entry in links_. SetDataSet and SetDataSource first remove the object from the
 * old owner's list, then add it to the new owner's list. The dataset calls DataEvent, and the
 * source runs its own handlers before passing the event to each link. Each link checks its active
 * flag and turns the event into a virtual notification. State changes go through notifyLinks,
 * which makes every link recompute its active and editing flags; ActiveChanged and EditingChanged
 * fire only when a flag actually changes.
 */
#include "foundation/dataset/data_source.h"

#include <algorithm>

#include "foundation/dataset/data_set.h"
#include "platform/scope_exit.h"

namespace foundation {

TDataSource::~TDataSource() {
    // Walks a copy because each SetDataSource(nullptr) erases that link from links_, which would
    // break iteration over links_ itself.
    for (TDataLink *link : std::vector<TDataLink *>(links_))
        link->SetDataSource(nullptr);
    // Takes this source out of the dataset's dataSources_ so the dataset keeps no pointer to it.
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet *dataSet) {
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        std::erase(dataSet_->dataSources_, this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->dataSources_.push_back(this);
    // The new dataset may be in a different state, so every link recomputes active and editing.
    notifyLinks();
}

TDataSetState TDataSource::State() const {
    // A disabled source reports dsInactive even while its dataset is open, so its links go
    // inactive.
    return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    notifyLinks();
}

void TDataSource::notifyLinks() {
    // Walks a copy because a link's ActiveChanged or EditingChanged may attach or detach links.
    for (TDataLink *link : std::vector<TDataLink *>(links_))
        link->updateState();
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::DataEvent(TDataEvent event, const TDataEventInfo &info) {
    // A disabled source drops every event, deUpdateState included; SetEnabled(true) later calls
    // notifyLinks itself.
    if (!enabled_)
        return;
    if (event == deUpdateState) {
        notifyLinks();
        return;
    }
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(*this, event == deFieldChange || event == deRecordChange ? info.Field : nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default: break;
    }
    for (TDataLink *link : std::vector<TDataLink *>(links_))
        link->DataEvent(event, info);
}

TDataLink::~TDataLink() {
    if (dataSource_)
        std::erase(dataSource_->links_, this);
}

void TDataLink::SetDataSource(TDataSource *source) {
    if (source == dataSource_)
        return;
    if (dataSource_)
        std::erase(dataSource_->links_, this);
    dataSource_ = source;
    if (dataSource_)
        dataSource_->links_.push_back(this);
    updateState();
}

TDataSet *TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TDataLink::updateState() {
    const TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
    const bool active = state != dsInactive;
    // A ReadOnly link is never editing: in dsEdit it is active but editing stays false.
    const bool editing = active && !ReadOnly && (state == dsEdit || state == dsInsert);
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, const TDataEventInfo &info) {
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (!active_)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        // While this link's UpdateData runs, the field changes it writes come back here and are
        // skipped, so the control is not reloaded mid-write.
        if (!updating_)
            RecordChanged(info.Field);
        break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(info.Distance); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: {
        updating_ = true;
        // The guard clears updating_ even if UpdateData throws; otherwise later record changes
        // would be suppressed.
        const platform::ScopeExit done([this] { updating_ = false; });
        UpdateData();
        break;
    }
    case deCheckBrowseMode: CheckBrowseMode(); break;
    default: break;
    }
}

}  // namespace foundation
