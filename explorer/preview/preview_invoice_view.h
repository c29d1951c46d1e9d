#pragma once

#include "einvoice/rules.h"
#include "explorer/invoice/invoice_reading.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QTextBrowser;

// An e-invoice in the preview: the check's light on top (green: valid; yellow: warnings; red:
// fatal rules, each with its id and German text) and the readable invoice below it, read-only.
// Both come from the invoice's XML and are shown escaped: no markup or link of the document's own.
namespace explorer {

class TPreviewInvoiceView : public QWidget {
public:
    explicit TPreviewInvoiceView(QWidget *parent);

    void Show(const TInvoiceReading &reading);
    // What comparing the PDF's pages with the invoice found (ORVIK-PDF-1): a warning in the light.
    void AddPageCheck(const std::optional<einvoice::Finding> &disagreement);
    void Clear();
    bool HasInvoice() const { return hasInvoice_; }

    QLabel *Light() const { return light_; }
    QTextBrowser *Browser() const { return browser_; }

    // A document the invoice carries, chosen by its link: written to a private file under the
    // folder and handed to OnOpen (Orvik opens it as it opens files), or refused, the reason to
    // OnStatus.
    void OpenDocument(int index);
    std::function<std::filesystem::path()> DocumentFolder;
    std::function<void(const QString &path)> OnOpen;
    std::function<void(const QString &html)> OnStatus;

private:
    QLabel *light_ = nullptr;
    QTextBrowser *browser_ = nullptr;
    bool hasInvoice_ = false;
    void showLight();

    TInvoiceReading shown_;  // what the light shows
    std::vector<TInvoiceDocument> documents_;
};

// The light's text: "Prüfung: gültig" and each problem on a line of its own, escaped.
QString InvoiceLightHtml(const TInvoiceReading &reading);

}  // namespace explorer
