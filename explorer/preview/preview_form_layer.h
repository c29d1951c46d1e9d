#pragma once

#include "explorer/preview/preview_context.h"
#include "explorer/service/document_service_kinds.h"

#include <QObject>
#include <QString>

// The shown PDF's form filled in over its page: the fields as the document answered them, their
// editors on the page shown, and the saves. "Speichern" writes the values into the file (a signed
// file or an e-invoice is refused and "Speichern unter" offered), "Speichern unter" into a copy
// the user names.
namespace explorer {

class TPreviewForm;
class TPreviewPageView;

class TPreviewFormLayer : public QObject {
    Q_OBJECT
public:
    // The form's line is made as a child of the pane; its editors over the page view's viewer.
    TPreviewFormLayer(TPreviewContext &context, TPreviewPageView &page);

    TPreviewForm *Form() const { return form_; }
    // as: "Speichern unter".
    void Save(bool as);

signals:
    // The shown file was written in place: its size and time are new.
    void fileSaved(const QString &path);

private:
    void saved(const TDocumentReply &reply);

    TPreviewContext &context_;
    TPreviewForm *form_ = nullptr;
    QString target_;  // where the save on its way writes
};

}  // namespace explorer
