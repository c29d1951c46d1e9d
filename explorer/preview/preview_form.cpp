/*
 * Lays editors over a shown PDF page for its form fields and keeps them in step with the form's
 * values. ShowPage drops the old editors and builds one for each widget of any field on the page,
 * in field then widget order, which is also the Tab order. place maps each widget's page rectangle
 * into the view's viewport on zoom, scroll and resize. An edit goes through changed into values_
 * and then refreshes the field's other editors, while showing_ stops the signals of values being
 * set from coming back as edits; updateLine builds the note line and shows or hides the buttons
 * and the bar.
 */
#include "explorer/preview/preview_form.h"

#include "explorer/preview/image_view.h"
#include "explorer/preview/page_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace explorer {

namespace {

using foundation::FormFieldKind;

QString Q(const std::string &text) { return QString::fromStdString(text); }

Qt::Alignment AlignmentOf(foundation::FormAlign align)
{
    switch (align) {
    case foundation::FormAlign::Center: return Qt::AlignHCenter;
    case foundation::FormAlign::Right: return Qt::AlignRight;
    // Left, like any other value, ends up at the default after the switch.
    case foundation::FormAlign::Left: break;
    }
    return Qt::AlignLeft;
}

}  // namespace

TPreviewForm::TPreviewForm(ImageView &view, TFormValues &values, QWidget *parent)
    : QWidget(parent), view_(view), values_(values)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(4, 2, 4, 2);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    save_ = new QPushButton(QStringLiteral("Speichern"), this);
    saveAs_ = new QPushButton(QStringLiteral("Speichern unter"), this);
    line->addWidget(note_, 1);
    line->addWidget(save_);
    line->addWidget(saveAs_);
    connect(save_, &QPushButton::clicked, this, &TPreviewForm::saveAsked);
    connect(saveAs_, &QPushButton::clicked, this, &TPreviewForm::saveAsAsked);
    connect(&view_, &ImageView::scaleChanged, this, [this] { place(); });
    connect(view_.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    connect(view_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    // Kept only to recognise the viewport's resize events in eventFilter.
    viewport_ = view_.viewport();
    view_.viewport()->installEventFilter(this);
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(kNoticeMs);
    connect(&noticeTimer_, &QTimer::timeout, this, &TPreviewForm::ClearNotice);
    // updateLine shows the bar once there are fields to fill or a note to show.
    hide();
}

// The view may go first (the pane's children go in their order): Qt drops the filter with it.
TPreviewForm::~TPreviewForm() = default;

void TPreviewForm::FormChanged()
{
    // Messages about the former form go; a running notice stays.
    told_.clear();
    updateLine();
    ShowPage(page_);
}

void TPreviewForm::Clear()
{
    FormChanged();
    // FormChanged rebuilds the editors of the old page first; ShowPage(0) then removes them all.
    ShowPage(0);
}

void TPreviewForm::ShowPage(int page)
{
    page_ = page;
    // deleteLater leaves the deletion to the event loop rather than destroying the editors at
    // once.
    for (const Editor &editor : shown_) editor.widget->deleteLater();
    shown_.clear();
    editors_.clear();
    const foundation::DocumentForm &form = values_.Form();
    // A form that cannot be filled here gets no editors; updateLine tells why.
    if (page > 0 && form.unfillable.empty()) {
        for (int f = 0; f < static_cast<int>(form.fields.size()); ++f) {
            const auto &widgets = form.fields[static_cast<std::size_t>(f)].widgets;
            for (int w = 0; w < static_cast<int>(widgets.size()); ++w) {
                if (widgets[static_cast<std::size_t>(w)].page != page) continue;
                QWidget *editor = makeEditor(f, w);
                shown_.push_back({editor, f, w});
                editors_.push_back(editor);
                showValue(shown_.back());
            }
        }
    }
    for (std::size_t i = 1; i < editors_.size(); ++i) QWidget::setTabOrder(editors_[i - 1], editors_[i]);
    // The editors are placed before they are shown, so they first appear at their place.
    place();
    for (QWidget *editor : editors_) editor->show();
}

QWidget *TPreviewForm::makeEditor(int f, int w)
{
    const foundation::FormFieldInfo &field = values_.Form().fields[static_cast<std::size_t>(f)];
    const foundation::FormWidget &widget = field.widgets[static_cast<std::size_t>(w)];
    QWidget *parent = view_.viewport();
    QWidget *editor = nullptr;
    switch (field.kind) {
    case FormFieldKind::Text:
        if (field.multiline) {
            auto *edit = new QPlainTextEdit(parent);
            connect(edit, &QPlainTextEdit::textChanged, this,
                    [this, f, edit] { changed(f, {edit->toPlainText().toStdString()}, edit); });
            editor = edit;
        } else {
            auto *edit = new QLineEdit(parent);
            edit->setAlignment(AlignmentOf(field.align) | Qt::AlignVCenter);
            if (field.password) edit->setEchoMode(QLineEdit::Password);
            if (field.maxLength > 0) edit->setMaxLength(field.maxLength);
            edit->setFrame(false);
            edit->setReadOnly(field.readOnly);
            connect(edit, &QLineEdit::textEdited, this, [this, f, edit](const QString &text) { changed(f, {text.toStdString()}, edit); });
            editor = edit;
        }
        break;
    case FormFieldKind::CheckBox:
    case FormFieldKind::Radio: {
        QAbstractButton *button = field.kind == FormFieldKind::Radio ? static_cast<QAbstractButton *>(new QRadioButton(parent))
                                                                     : new QCheckBox(parent);
        // Without this, Qt would make radio buttons sharing the viewport exclude each other across
        // fields; which button is on follows from the stored value instead.
        button->setAutoExclusive(false);
        const std::string on = widget.onState;
        const bool radio = field.kind == FormFieldKind::Radio;
        connect(button, &QAbstractButton::clicked, this, [this, f, on, radio, button](bool checked) {
            // A radio button clicked again stays on, as in every form.
            changed(f, {checked || radio ? on : std::string("Off")}, button);
            // The clicked button is set again from the values, since changed leaves out the editor
            // the change came from.
            showValue({button, f, 0});
        });
        editor = button;
        break;
    }
    case FormFieldKind::ComboBox: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(field.editable);
        // The display text is shown and the export value kept as item data; the values hold export
        // values.
        for (const foundation::FormChoice &choice : field.choices) combo->addItem(Q(choice.display), Q(choice.exportValue));
        connect(combo, &QComboBox::currentIndexChanged, this, [this, f, combo](int index) {
            // An index of -1 (no item chosen) changes nothing.
            if (index >= 0) changed(f, {combo->itemData(index).toString().toStdString()}, combo);
        });
        if (field.editable)
            connect(combo, &QComboBox::editTextChanged, this, [this, f, combo](const QString &text) {
                const int index = combo->findText(text);
                // Typed text that matches an item's display text stores that item's export value;
                // any other text is stored as typed.
                changed(f, {index >= 0 ? combo->itemData(index).toString().toStdString() : text.toStdString()}, combo);
            });
        editor = combo;
        break;
    }
    case FormFieldKind::ListBox: {
        auto *list = new QListWidget(parent);
        list->setSelectionMode(field.multiSelect ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
        for (const foundation::FormChoice &choice : field.choices) {
            auto *item = new QListWidgetItem(Q(choice.display), list);
            item->setData(Qt::UserRole, Q(choice.exportValue));
        }
        connect(list, &QListWidget::itemSelectionChanged, this, [this, f, list] {
            std::vector<std::string> chosen;
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->isSelected()) chosen.push_back(list->item(i)->data(Qt::UserRole).toString().toStdString());
            // All selected export values, in the list's order; none selected gives an empty list.
            changed(f, std::move(chosen), list);
        });
        editor = list;
        break;
    }
    }
    editor->setObjectName(Q(field.name));
    editor->setToolTip(Q(field.name));
    editor->setFocusPolicy(Qt::StrongFocus);
    if (field.readOnly) editor->setEnabled(false);
    // A light tint over the page's own drawing of the field, as viewers show fields to fill.
    editor->setAutoFillBackground(true);
    QPalette palette = editor->palette();
    // Both roles are tinted, since some editors paint their background with Base and others with
    // Window.
    palette.setColor(QPalette::Base, QColor(225, 235, 255));
    palette.setColor(QPalette::Window, QColor(225, 235, 255));
    editor->setPalette(palette);
    return editor;
}

void TPreviewForm::showValue(const Editor &editor)
{
    const foundation::FormFieldInfo &field = values_.Form().fields[static_cast<std::size_t>(editor.field)];
    const std::vector<std::string> &values = values_.Values(editor.field);
    // Text editors and the combo box use the first value; buttons compare it with their on state;
    // the list box selects every value it holds.
    const QString first = values.empty() ? QString() : Q(values.front());
    showing_ = true;
    // The text is set only when it differs, so an unchanged editor keeps its cursor.
    if (auto *line = qobject_cast<QLineEdit *>(editor.widget); line && line->text() != first) line->setText(first);
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor.widget); text && text->toPlainText() != first) text->setPlainText(first);
    if (auto *button = qobject_cast<QAbstractButton *>(editor.widget)) {
        const std::string &on = field.widgets[static_cast<std::size_t>(editor.widgetIndex)].onState;
        button->setChecked(!values.empty() && values.front() == on);
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor.widget)) {
        const int index = combo->findData(first);
        if (index >= 0)
            combo->setCurrentIndex(index);
        else if (combo->isEditable())
            combo->setEditText(first);
        else
            combo->setCurrentIndex(-1);
    }
    if (auto *list = qobject_cast<QListWidget *>(editor.widget))
        for (int i = 0; i < list->count(); ++i) {
            const std::string value = list->item(i)->data(Qt::UserRole).toString().toStdString();
            list->item(i)->setSelected(std::find(values.begin(), values.end(), value) != values.end());
        }
    showing_ = false;
}

void TPreviewForm::changed(int field, std::vector<std::string> values, const QWidget *from)
{
    if (showing_) return;
    // When Change refuses the value, the other editors are left as they were.
    if (!values_.Change(field, std::move(values))) return;
    for (std::size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i].field == field && shown_[i].widget != from) showValue(shown_[i]);
    updateLine();
}

void TPreviewForm::Saved()
{
    values_.Saved();
    updateLine();
}

void TPreviewForm::Tell(const QString &text)
{
    told_ = text;
    updateLine();
}

void TPreviewForm::Notice(const QString &text)
{
    notice_ = text;
    noticeTimer_.start();
    updateLine();
}

void TPreviewForm::ClearNotice()
{
    noticeTimer_.stop();
    notice_.clear();
    updateLine();
}

void TPreviewForm::updateLine()
{
    const foundation::DocumentForm &form = values_.Form();
    QStringList lines;
    if (form.xfaOnly) lines << QString::fromUtf8(kXfaOnlyNote);
    if (!form.unfillable.empty()) lines << QStringLiteral("Das Formular kann hier nicht ausgefüllt werden: ") + Q(form.unfillable);
    if (std::any_of(form.fields.begin(), form.fields.end(), [](const auto &f) { return f.computed; }))
        lines << QString::fromUtf8(kComputedFieldsNote);
    if (!told_.isEmpty()) lines << told_;
    if (!notice_.isEmpty()) lines << notice_;
    note_->setText(lines.join(u' '));
    // "Speichern unter" stays enabled whenever it is visible; "Speichern" is enabled only while
    // something has changed.
    const bool fillable = HasFields() && form.unfillable.empty();
    save_->setVisible(fillable);
    saveAs_->setVisible(fillable);
    save_->setEnabled(Modified());
    // The bar stays visible while the form can be filled or a note is shown.
    setVisible(fillable || !lines.isEmpty());
}

void TPreviewForm::place()
{
    if (shown_.empty()) return;
    for (const Editor &editor : shown_) {
        const foundation::FormFieldInfo &field = values_.Form().fields[static_cast<std::size_t>(editor.field)];
        const foundation::FormWidget &widget = field.widgets[static_cast<std::size_t>(editor.widgetIndex)];
        const foundation::DocRect shown = foundation::ShownRect(widget.box, widget.geometry);
        // k turns page units into the view's pixels. Example: a shown page width of 600 and a set
        // width of 1200 give k 2, so a box from x 100 to 200 becomes 200 to 400 before
        // ViewportRect places it in the viewport.
        const double k = view_.SetSize().width() / std::max(1.0, ShownWidth(widget.geometry));
        const QRectF at = view_.ViewportRect(QRectF(QPointF(shown.x0 * k, shown.y0 * k), QPointF(shown.x1 * k, shown.y1 * k)));
        editor.widget->setGeometry(at.toAlignedRect());
        // Points to the view's pixels: the widget's height on screen over its height on the page.
        const double pixelsPerPoint = at.height() / std::max(1e-6, shown.y1 - shown.y0);
        // Without a font size from the field, 0.6 of the box's height is used, clamped to 6–12
        // points: a box 30 high gives 12, one 15 high gives 9.
        const double points = field.fontSize > 0 ? field.fontSize : std::clamp((shown.y1 - shown.y0) * 0.6, 6.0, 12.0);
        QFont font = editor.widget->font();
        // At least one pixel. Example: 2 pixels per point and 9 points give 18 pixels.
        font.setPixelSize(std::max(1, static_cast<int>(points * pixelsPerPoint)));
        editor.widget->setFont(font);
    }
}

bool TPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    // The event goes on to the base class, so the viewport still gets its resize.
    if (watched == viewport_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace explorer
