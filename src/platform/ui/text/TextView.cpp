/*
 * Wraps a frameless QTextEdit with hidden scroll bars and sends each change to its plain text
 * through the delegate. Edits foreseen from key presses are checked in eventFilter before the
 * editor applies them and are marked through preApproved_. Any other change is found afterwards in
 * contentsChanged by comparing against lastText_, then stripped of control characters and either
 * rolled back or rewritten. lastText_ holds the last accepted text and is the baseline for each
 * comparison. settingText_ and signal blockers keep replacements made here from being read as user
 * edits.
 */
#include "platform/ui/text/TextView.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>

#include "platform/ui/accessibility/AccessibilityFactory.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/views/Window.h"

namespace tovrin::ui {

TextView::TextView(QWidget* parent)
    : View(parent), editor_((accessibility::installFactory(), new QTextEdit(this))) {
    editor_->setAcceptRichText(false);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setStyleSheet(QStringLiteral("background: transparent;"));
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setFocusPolicy(Qt::ClickFocus);
    // The margin is zero, so the only padding is textContainerInset_, which layoutSubviews applies
    // to the editor's geometry and sizeThatFits adds to the height.
    editor_->document()->setDocumentMargin(0);
    // The filter lets key presses reach eventFilter before the editor handles them.
    editor_->installEventFilter(this);
    setFont(Font::systemFont(17));
    connect(editor_, &QTextEdit::textChanged, this, [this] { contentsChanged(); });
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { caretDidMove(); });
}

QRectF TextView::caretRect() const {
    const QRect cursor = editor_->cursorRect();
    // cursorRect is in viewport coordinates, so it is mapped into this view to take in the insets
    // and the editor's position.
    return QRectF(QPointF(editor_->viewport()->mapTo(this, cursor.topLeft())), QSizeF(cursor.size()));
}

TextView::~TextView() {
    editor_->removeEventFilter(this);
    // The editor is a child widget and lives until QWidget's destructor deletes it, so
    // disconnecting keeps its signals from calling the lambdas on a partly destroyed TextView.
    editor_->disconnect(this);
}

QString TextView::text() const {
    // While allowsMadeEdit consults the delegate, this reports the text from before the edit
    // rather than the editor's already changed contents.
    return textBeforeEdit_ ? *textBeforeEdit_ : editor_->toPlainText();
}

void TextView::setText(const QString& text) {
    // settingText_ makes contentsChanged ignore the textChanged that setPlainText emits, and
    // lastText_ becomes the new baseline for the next comparison.
    settingText_ = true;
    editor_->setPlainText(text);
    settingText_ = false;
    lastText_ = text;
    textDidChangeSize();
}

QFont TextView::font() const {
    return editor_->font();
}

void TextView::setFont(const QFont& font) {
    editor_->setFont(font);
    editor_->document()->setDefaultFont(font);
    textDidChangeSize();
}

void TextView::setTextColor(const QColor& color) {
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Text, color);
    editor_->setPalette(palette);
}

void TextView::setTextContainerInset(const EdgeInsets& insets) {
    textContainerInset_ = insets;
    setNeedsLayout();
    textDidChangeSize();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    editor_->setReadOnly(!editable);
}

void TextView::setScrollEnabled(bool enabled) {
    if (enabled == scrollEnabled_) return;
    scrollEnabled_ = enabled;
    invalidateIntrinsicContentSize();
}

QSizeF TextView::intrinsicContentSize() const {
    if (scrollEnabled_) return QSizeF(-1, -1);
    // A width of -1 expresses no preference. Passing a width of 0 would make sizeThatFits fall
    // back to bounds() anyway.
    return QSizeF(-1, sizeThatFits(QSizeF(bounds().width(), 0)).height());
}

void TextView::textDidChangeSize() {
    if (!scrollEnabled_) invalidateIntrinsicContentSize();
}

QSizeF TextView::contentSize() const {
    const QSizeF document = editor_->document()->size();
    return QSizeF(bounds().width(), document.height() + textContainerInset_.top + textContainerInset_.bottom);
}

QPointF TextView::contentOffset() const {
    // The scroll bar is hidden but still holds the editor's vertical scroll position.
    return QPointF(0, editor_->verticalScrollBar()->value());
}

void TextView::setContentOffset(const QPointF& offset) {
    editor_->verticalScrollBar()->setValue(int(offset.y()));
}

bool TextView::canResignFirstResponder() const {
    auto delegate = delegate_.lock();
    return !delegate || delegate->shouldEndEditing(const_cast<TextView&>(*this));
}

bool TextView::becomeFirstResponder() {
    // When this view is already first responder, only Qt focus is restored and the delegate is not
    // asked again.
    if (isFirstResponder()) {
        if (!editor_->hasFocus()) editor_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (auto delegate = delegate_.lock(); delegate && !delegate->shouldBeginEditing(*this)) return false;
    return View::becomeFirstResponder();
}

void TextView::didBecomeFirstResponder() {
    // Resetting the baseline at the start of editing makes the first comparison run against the
    // text shown now.
    lastText_ = text();
    if (!editor_->hasFocus()) editor_->setFocus(Qt::OtherFocusReason);
    if (auto delegate = delegate_.lock()) delegate->didBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
    if (editor_->hasFocus()) editor_->clearFocus();
    if (auto delegate = delegate_.lock()) delegate->didEndEditing(*this);
}

bool TextView::allows(const TextEdit& edit) {
    auto delegate = delegate_.lock();
    return !delegate || delegate->shouldChangeText(*this, edit);
}

bool TextView::allowsMadeEdit(const TextEdit& edit) {
    textBeforeEdit_ = lastText_;
    const bool allowed = allows(edit);
    textBeforeEdit_.reset();
    return allowed;
}

void TextView::contentsChanged() {
    if (settingText_) return;
    const QString current = text();
    if (current == lastText_) return;
    // The flag is consumed here, so only the change that follows the approved key press skips the
    // delegate.
    const bool approved = preApproved_;
    preApproved_ = false;
    // What came in with control characters (a paste, a drop, the tree's edit) comes in with its line
    // breaks alone.
    const TextEdit edit = TextEdit::between(lastText_, current).withoutControlCharacters(LineBreaks::Kept);
    // made differs from current only when the filter removed characters from the replacement.
    const QString made = edit.applied(lastText_);
    if (!approved && !allowsMadeEdit(edit)) {
        // Signals are blocked so that neither contentsChanged nor caretDidMove runs for the
        // rollback.
        const QSignalBlocker blocker(editor_);
        setText(lastText_);
        return;
    }
    if (made != current) {
        {
            const QSignalBlocker blocker(editor_);
            setText(made);
        }
        QTextCursor cursor = editor_->textCursor();
        // The caret goes just after the inserted text: for example, start 3 with a replacement of
        // 2 characters puts it at 5.
        cursor.setPosition(edit.start + int(edit.replacement.size()));
        editor_->setTextCursor(cursor);
    }
    lastText_ = made;
    textDidChangeSize();
    if (auto delegate = delegate_.lock()) delegate->didChange(*this);
}

bool TextView::eventFilter(QObject* watched, QEvent* event) {
    // Events for anything other than the editor go to View's filter.
    if (watched != editor_) return View::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            TextEdit::followFocus(*this, *editor_, *event);
            return false;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A line break is Return's; Tab leaves, as from a field.
            if (TextEdit::movesFocus(*this, *key)) return true;
            const QTextCursor cursor = editor_->textCursor();
            std::optional<TextEdit> edit;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The current selection is replaced by one line feed: a selection from 4 to 7
                // gives TextEdit{4, 3, "\n"}.
                edit = TextEdit{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(),
                                QStringLiteral("\n")};
            } else {
                edit = TextEdit::forKey(*key, text(), cursor.position(), cursor.selectionStart(),
                                        cursor.selectionEnd() - cursor.selectionStart());
            }
            // When forKey yields no edit, the key goes to the editor without asking the delegate.
            if (!edit) return false;
            // The delegate sees the same filtered edit that contentsChanged would build, and a
            // refusal swallows the key.
            if (!allows(edit->withoutControlCharacters(LineBreaks::Kept))) return true;
            preApproved_ = true;
            return false;
        }
        default:
            return false;
    }
}

QSizeF TextView::sizeThatFits(const QSizeF& size) const {
    // Measuring in a separate document leaves the editor's layout untouched and works at any
    // width.
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(editor_->font());
    // Empty text is measured as one space, so an empty view is still one line high.
    document.setPlainText(text().isEmpty() ? QStringLiteral(" ") : text());
    const double width = size.width() > 0 ? size.width() : bounds().width();
    // The text width is clamped to at least 1: bounds 10 wide with insets of 8 and 8 would
    // otherwise give -6.
    document.setTextWidth(std::max(1.0, width - textContainerInset_.left - textContainerInset_.right));
    return QSizeF(width, document.size().height() + textContainerInset_.top + textContainerInset_.bottom);
}

void TextView::layoutSubviews() {
    editor_->setGeometry(pixelAligned(textContainerInset_.inset(QRectF(QPointF(0, 0), bounds().size()))));
}

}  // namespace tovrin::ui
