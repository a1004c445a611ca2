/*
 * A single-line text control over a child QLineEdit: the field keeps the responder state, the
 * delegate calls and the control events, while the editor holds the text and the Qt focus. Key
 * presses are filtered before the editor sees them, so edits that can be foreseen are put to the
 * delegate in advance. textEdited reports every change after it is made, and userEdited then
 * strips it, asks about it or reverts it. lastText_ holds the last accepted text and is the base
 * each change is measured from. Layout places the side views at the edges of the content area and
 * the editor between them.
 */
#include "platform/ui/text/TextField.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include "platform/foundation/ControlCharacters.h"
#include "platform/ui/accessibility/AccessibilityFactory.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {
namespace {

// The edit action a shortcut or a standard menu entry stands for; empty for any other.
QString editActionForKey(const QKeyEvent& key) {
    // Matched against the platform's standard key sequences, so the shortcuts follow the system's
    // bindings.
    if (key.matches(QKeySequence::Paste)) return EditAction::Paste;
    if (key.matches(QKeySequence::Copy)) return EditAction::Copy;
    if (key.matches(QKeySequence::Cut)) return EditAction::Cut;
    if (key.matches(QKeySequence::SelectAll)) return EditAction::SelectAll;
    return {};
}

constexpr double SideMargin = 6;

// The switch covers every mode; the final return is reached only with a value outside the enum.
bool shows(TextField::ViewMode mode, bool editing) {
    switch (mode) {
        case TextField::ViewMode::Never:
            return false;
        case TextField::ViewMode::WhileEditing:
            return editing;
        case TextField::ViewMode::UnlessEditing:
            return !editing;
        case TextField::ViewMode::Always:
            return true;
    }
    return true;
}

// The editor takes the field's font as it is made.
QLineEdit* makeEditor(QWidget* field, const QFont& font) {
    accessibility::installFactory();
    field->setFont(font);
    return new QLineEdit(field);
}

}  // namespace

TextField::TextField(QWidget* parent) : TextField(Font::systemFont(17), parent) {}

TextField::TextField(const QFont& font, QWidget* parent) : Control(parent), editor_(makeEditor(this, font)) {
    editor_->setFrame(false);
    editor_->setAttribute(Qt::WA_MacShowFocusRect, false);
    editor_->setStyleSheet(QStringLiteral("background: transparent;"));
    // Click focus only: Tab never lands on the editor by itself, because Tab presses are taken by
    // TextEdit::movesFocus.
    editor_->setFocusPolicy(Qt::ClickFocus);
    // 1 << 24 is 16,777,216 units, which lifts QLineEdit's default limit of 32767.
    editor_->setMaxLength(1 << 24);
    // Every event of the editor passes through eventFilter first.
    editor_->installEventFilter(this);
    setTextColor(Qt::black);
    // textEdited is emitted for user changes and not for setText, so text set in code never
    // reaches userEdited.
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) { userEdited(text); });
    connect(editor_, &QLineEdit::cursorPositionChanged, this, [this] { caretDidMove(); });
}

TextField::~TextField() {
    // The filter and the connections are removed before the editor, a child destroyed afterwards,
    // could send anything to a field already being torn down.
    editor_->removeEventFilter(this);
    editor_->disconnect(this);
    // Side views are shared handles that can outlive the field, so they are taken out of it
    // explicitly.
    if (leftView_) leftView_->removeFromSuperview();
    if (rightView_) rightView_->removeFromSuperview();
}

QString TextField::text() const {
    // While the delegate is asked about a change already made, the field reports the text from
    // before the change.
    return textBeforeEdit_ ? *textBeforeEdit_ : editor_->text();
}

void TextField::setText(const QString& text) {
    // lastText_ follows the new text, so the next user change is measured from it.
    lastText_ = text;
    editor_->setText(text);
}

QString TextField::placeholder() const {
    return editor_->placeholderText();
}

void TextField::setPlaceholder(const QString& placeholder) {
    attributedPlaceholder_.reset();
    // Clearing the attributed placeholder makes the colour fall back to the default.
    editor_->setPlaceholderText(placeholder);
    applyPlaceholderColor();
}

void TextField::setAttributedPlaceholder(const AttributedString& placeholder) {
    attributedPlaceholder_ = placeholder;
    editor_->setPlaceholderText(placeholder.string());
    applyPlaceholderColor();
}

void TextField::applyPlaceholderColor() {
    QPalette palette = editor_->palette();
    // The default placeholder colour is black at alpha 56 of 255.
    QColor color(0, 0, 0, 56);
    if (attributedPlaceholder_ && !attributedPlaceholder_->runs().empty()) {
        // Only the first run's colour counts, and only when that run sets one.
        color = attributedPlaceholder_->runs().front().attributes.foregroundColor.value_or(color);
    }
    palette.setColor(QPalette::PlaceholderText, color);
    // The text colour goes into the same palette, so setting either one refreshes both.
    palette.setColor(QPalette::Text, textColor_);
    editor_->setPalette(palette);
}

QFont TextField::font() const {
    return editor_->font();
}

void TextField::setFont(const QFont& font) {
    editor_->setFont(font);
    setNeedsLayout();
}

void TextField::setTextColor(const QColor& color) {
    textColor_ = color;
    applyPlaceholderColor();
}

void TextField::setTextAlignment(Qt::Alignment alignment) {
    editor_->setAlignment(alignment | Qt::AlignVCenter);
}

bool TextField::isSecureTextEntry() const {
    return editor_->echoMode() == QLineEdit::Password;
}

void TextField::setSecureTextEntry(bool secure) {
    editor_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setBorderStyle(BorderStyle style) {
    borderStyle_ = style;
    update();
}

void TextField::setLeftView(std::shared_ptr<View> view, ViewMode mode) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    leftMode_ = mode;
    if (leftView_) addSubview(leftView_.get());
    updateSideViews();
}

void TextField::setRightView(std::shared_ptr<View> view, ViewMode mode) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    rightMode_ = mode;
    if (rightView_) addSubview(rightView_.get());
    updateSideViews();
}

void TextField::updateSideViews() {
    if (leftView_) leftView_->setHidden(!shows(leftMode_, editing_));
    if (rightView_) rightView_->setHidden(!shows(rightMode_, editing_));
    setNeedsLayout();
}

bool TextField::canResignFirstResponder() const {
    auto delegate = delegate_.lock();
    // With no delegate, editing may always end. The delegate's hook takes a non-const field, hence
    // the const_cast.
    return !delegate || delegate->shouldEndEditing(const_cast<TextField&>(*this));
}

bool TextField::becomeFirstResponder() {
    // Still editing while the keys were on its input view: they come back.
    if (isFirstResponder()) {
        // Already first responder, with the keys on its input view: only the Qt focus comes back,
        // and the delegate is not asked again.
        if (!editor_->hasFocus()) editor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (auto delegate = delegate_.lock(); delegate && !delegate->shouldBeginEditing(*this)) return false;
    return Control::becomeFirstResponder();
}

void TextField::didBecomeFirstResponder() {
    editing_ = true;
    // The baseline for measuring user changes is taken as editing begins.
    lastText_ = editor_->text();
    if (!editor_->hasFocus()) editor_->setFocus(Qt::OtherFocusReason);
    updateSideViews();
    // A target of EditingDidBegin may delete the field. The guard stops the delegate from being
    // called with a dead field.
    QPointer<TextField> self(this);
    sendActionsForControlEvents(EditingDidBegin);
    if (!self) return;
    if (auto delegate = delegate_.lock()) delegate->didBeginEditing(*this);
}

void TextField::didResignFirstResponder() {
    editing_ = false;
    if (editor_->hasFocus()) editor_->clearFocus();
    updateSideViews();
    // As when editing begins, a target of EditingDidEnd may delete the field before the delegate
    // is told.
    QPointer<TextField> self(this);
    sendActionsForControlEvents(EditingDidEnd);
    if (!self) return;
    if (auto delegate = delegate_.lock()) delegate->didEndEditing(*this);
}

bool TextField::allows(const TextEdit& edit) {
    auto delegate = delegate_.lock();
    return !delegate || delegate->shouldChangeCharacters(*this, edit);
}

void TextField::userEdited(const QString& text) {
    // preApproved_ is cleared by this change whether or not the change came from the key that set
    // it.
    const bool approved = preApproved_;
    preApproved_ = false;
    // What came in with control characters (a paste, a drop, the tree's edit) comes in without them.
    const TextEdit edit = TextEdit::between(lastText_, text).withoutControlCharacters(LineBreaks::AsSpaces);
    // made is the text the field accepts; it differs from text only when characters were stripped.
    const QString made = edit.applied(lastText_);
    // With an input view, a change that was not pre-approved is never allowed, so it is reverted
    // below.
    bool allowed = approved;
    // A field with a view in the keys' place (a date's wheels) takes its text from that view alone.
    if (!allowed && !inputView_) {
        // Asked with the text as it stood before the edit, as for an edit foreseen.
        textBeforeEdit_ = lastText_;
        allowed = allows(edit);
        textBeforeEdit_.reset();
    }
    // The editor is rewritten when the change is refused, or when stripping altered it. Signals
    // are blocked so the rewrite does not come back through userEdited.
    if (!allowed || made != text) {
        const QSignalBlocker blocker(editor_);
        // An edit nobody foresaw (undo, drop) and the delegate refuses it: the text back as it was.
        editor_->setText(allowed ? made : lastText_);
    }
    if (!allowed) return;
    // The cursor is put just after the stripped replacement, because rewriting the editor's text
    // moves the cursor.
    if (made != text) editor_->setCursorPosition(edit.start + int(edit.replacement.size()));
    lastText_ = made;
    sendActionsForControlEvents(EditingChanged);
}

void TextField::returnPressed() {
    auto delegate = delegate_.lock();
    QPointer<TextField> self(this);
    // A delegate that refuses Return swallows it, and no event is sent.
    if (delegate && !delegate->shouldReturn(*this)) return;
    // Whether anyone listens is read before the actions run, because an action may delete the
    // field; self then guards the resign.
    const bool ends = hasTargets(EditingDidEndOnExit);
    sendActionsForControlEvents(EditingDidEndOnExit);
    if (self && ends) resignFirstResponder();
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    // Events of other objects go on to Control.
    if (watched != editor_) return Control::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            TextEdit::followFocus(*this, *editor_, *event);
            // Not consumed, so the editor still handles its own focus change.
            return false;
        case QEvent::ContextMenu: {
            QMenu* menu = createEditMenu();
            // popup does not block, and the menu deletes itself once it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A refused edit shortcut is taken here, so neither the editor nor a window shortcut acts.
            if (const QString action = editActionForKey(*key); !action.isEmpty()) {
                // An allowed edit shortcut passes on to the editor's own handling.
                if (canPerformAction(action, this)) return false;
                event->accept();
                return true;
            }
            // At override time only edit actions are claimed; any other key is judged when it
            // arrives as a KeyPress.
            if (event->type() == QEvent::ShortcutOverride) return false;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Return is consumed here, so that returnPressed alone decides what it does.
                returnPressed();
                return true;
            }
            if (TextEdit::movesFocus(*this, *key)) return true;
            auto edit = TextEdit::forKey(*key, editor_->text(), editor_->cursorPosition(),
                                         editor_->selectionStart(), int(editor_->selectedText().size()));
            // Keys with no foreseen edit go to the editor, and userEdited checks their change
            // afterwards.
            if (!edit) return false;
            // A refused key, or any edit key in a field fed by an input view, never reaches the
            // editor. An approved key goes on with preApproved_ set, so userEdited does not ask
            // the delegate a second time.
            if (inputView_ || !allows(edit->withoutControlCharacters(LineBreaks::AsSpaces))) return true;
            preApproved_ = true;
            return false;
        }
        default:
            return false;
    }
}

QSizeF TextField::intrinsicContentSize() const {
    // The height is the font's line height plus 12 of room, and a width of -1 means the field has
    // none of its own.
    return QSizeF(-1, QFontMetricsF(editor_->font()).height() + 12);
}

QSizeF TextField::sizeThatFits(const QSizeF& size) const {
    const QSizeF intrinsic = intrinsicContentSize();
    // With no width asked for and none intrinsic, the field falls back to a width of 100.
    const double width = size.width() > 0 ? size.width() : (intrinsic.width() >= 0 ? intrinsic.width() : 100);
    return QSizeF(width, intrinsic.height());
}

QRectF TextField::contentArea(const QRectF& bounds) const {
    // The 6-point side margin applies only when a border is drawn.
    const double margin = borderStyle_ == BorderStyle::None ? 0 : SideMargin;
    return bounds.adjusted(margin, 0, -margin, 0);
}

bool TextField::showsSideView(const std::shared_ptr<View>& view) const {
    return view && !view->isHidden();
}

QSizeF TextField::sideViewSize(const std::shared_ptr<View>& view, const QRectF& area) const {
    QSizeF size = view->frame().size();
    // A side view whose frame is still empty is measured with sizeThatFits instead.
    if (size.isEmpty()) size = view->sizeThatFits(area.size());
    return size;
}

QRectF TextField::rightViewRectForBounds(const QRectF& bounds) const {
    if (!rightView_) return QRectF();
    const QRectF area = contentArea(bounds);
    const QSizeF size = sideViewSize(rightView_, area);
    return QRectF(area.right() - size.width(), area.top() + (area.height() - size.height()) / 2, size.width(),
                  size.height());
}

QRectF TextField::textRectForBounds(const QRectF& bounds) const {
    QRectF area = contentArea(bounds);
    // The left view is measured against the whole area. The right view is measured against the
    // area already narrowed by the left view.
    if (showsSideView(leftView_)) area.setLeft(area.left() + sideViewSize(leftView_, area).width());
    if (showsSideView(rightView_)) {
        area.setRight(area.right() - sideViewSize(rightView_, area).width());
    }
    return area;
}

void TextField::layoutSubviews() {
    const QRectF area = contentArea(bounds());
    if (showsSideView(leftView_)) {
        const QSizeF size = sideViewSize(leftView_, area);
        leftView_->setFrame(QRectF(area.left(), area.top() + (area.height() - size.height()) / 2,
                                   size.width(), size.height()));
    }
    // Placed by the overridable rectangle method, so subclasses move the right view with the text.
    if (showsSideView(rightView_)) rightView_->setFrame(rightViewRectForBounds(bounds()));
    // While editing, the editor sits in the editing rectangle, otherwise in the text rectangle,
    // aligned to whole pixels.
    editor_->setGeometry(
        pixelAligned(editing_ ? editingRectForBounds(bounds()) : textRectForBounds(bounds())));
}

void TextField::drawRect(QPainter& painter, const QRectF& rect) {
    if (borderStyle_ == BorderStyle::None) return;
    // The half-pixel inset puts a one-pixel stroke on whole pixels inside the bounds.
    painter.setPen(QPen(QColor(0, 0, 0, 50), 1));
    // A rounded border is filled white, while a line border is left transparent.
    painter.setBrush(borderStyle_ == BorderStyle::RoundedRect ? QColor(Qt::white) : QColor(Qt::transparent));
    const double radius = borderStyle_ == BorderStyle::RoundedRect ? 5 : 0;
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

bool TextField::canPerformAction(const QString& action, const QObject* sender) const {
    // A secure field never offers a selection for cut or copy.
    const bool hasSelection = editor_->hasSelectedText() && !isSecureTextEntry();
    // Cut and paste change the text, so a disabled field or one fed by an input view refuses them,
    // while copy needs only a selection.
    if (action == EditAction::Cut) return hasSelection && isEnabled() && !inputView_;
    if (action == EditAction::Copy) return hasSelection;
    if (action == EditAction::Paste) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return isEnabled() && !inputView_ && clipboard && !clipboard->text().isEmpty();
    }
    if (action == EditAction::SelectAll) return !editor_->text().isEmpty();
    return Control::canPerformAction(action, sender);
}

// The phone's edit menu: only the actions that apply now, each named by its action.
QMenu* TextField::createEditMenu() {
    auto* menu = new QMenu();
    const std::pair<QString, QString> entries[] = {{EditAction::Cut, QStringLiteral("Cut")},
                                                   {EditAction::Copy, QStringLiteral("Copy")},
                                                   {EditAction::Paste, QStringLiteral("Paste")},
                                                   {EditAction::SelectAll, QStringLiteral("Select All")}};
    // The menu can outlive the editor, so the editor is held through a guarded pointer, and an
    // entry triggered after the editor is gone does nothing.
    QPointer<QLineEdit> editor = editor_;
    for (const auto& [action, title] : entries) {
        if (!canPerformAction(action, this)) continue;
        QAction* entry = menu->addAction(title);
        // Each entry's object name is its action string, so entries can be found by action.
        entry->setObjectName(action);
        // The action is copied into the lambda because the loop's binding ends with each pass.
        QObject::connect(entry, &QAction::triggered, menu, [editor, action = action] {
            if (!editor) return;
            if (action == EditAction::Cut) editor->cut();
            if (action == EditAction::Copy) editor->copy();
            if (action == EditAction::Paste) editor->paste();
            if (action == EditAction::SelectAll) editor->selectAll();
        });
    }
    return menu;
}

QWidget* TextField::accessibilitySpeaker() const {
    return editor_;
}

}  // namespace tovrin::ui
