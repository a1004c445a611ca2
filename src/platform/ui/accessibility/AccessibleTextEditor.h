#pragma once

#include <QAccessibleWidget>

#include "platform/ui/accessibility/AccessibleView.h"

class QLineEdit;
class QTextEdit;

namespace tovrin::ui {

class View;

// The Qt editor inside a text field or text view, as the field's face: it takes the keyboard focus,
// so it is what a screen reader lands on. Its name and hint are the field's, the placeholder
// serves when the field has no hint. A secure field is a password text without any text: no
// value and no text interface, so neither its contents nor its edits reach the bus.
class AccessibleTextEditor : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit AccessibleTextEditor(QWidget* editor);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    // The editor's own parts (viewport, scroll bars) are not heard.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface: edits go through the editor as typing does.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QLineEdit* lineEdit() const;
    QTextEdit* textEdit() const;
    View* field() const;
    bool isSecure() const;
    QString contents() const;
    void select(int start, int end);
    void typeOver(const QString& text);
    // The span of the boundary unit around `offset`.
    std::pair<int, int> unitAt(int offset, QAccessible::TextBoundaryType boundaryType) const;
};

// A text field or text view around its editor: filler, since the editor speaks for it. When the
// field is an element, its captions are said in its label, so only the editor and the controls
// beside it remain.
class AccessibleTextContainer : public AccessibleView {
public:
    using AccessibleView::AccessibleView;

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;

protected:
    QWidgetList accessibleChildren() const override;
};

}  // namespace tovrin::ui
