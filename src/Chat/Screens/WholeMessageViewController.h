#pragma once

#include <QPointer>
#include <QString>

#include "platform/ui/controllers/ViewController.h"

namespace tovrin {

namespace ui {
class Button;
class Label;
class ScrollView;
}  // namespace ui

// The whole of a message too long for its bubble, a page at a time under Previous and Next: only the
// page shown is laid out, so a text of any length opens and turns at once. Pushed by the chat screen.
class WholeMessageViewController : public ui::ViewController {
public:
    static constexpr qsizetype PageLength = 3000;
    static constexpr double TextMargin = 16;
    static constexpr double PageBarHeight = 50;

    explicit WholeMessageViewController(QString text);

    const QString& text() const { return text_; }
    qsizetype numberOfPages() const;
    qsizetype currentPage() const { return page_; }
    // The page's text, from its first character to the next page's.
    QString textOfPage(qsizetype page) const;
    void showPage(qsizetype page);

    ui::Label* textLabel() const { return textLabel_; }
    ui::Button* previousButton() const { return previousButton_; }
    ui::Button* nextButton() const { return nextButton_; }
    ui::Label* pageLabel() const { return pageLabel_; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    // A page never starts inside a character's two halves.
    qsizetype pageStart(qsizetype page) const;
    ui::Button* makePageButton(const QString& title, qsizetype step);

    QString text_;
    qsizetype page_ = 0;
    QPointer<ui::ScrollView> scrollView_;
    QPointer<ui::Label> textLabel_;
    QPointer<ui::Button> previousButton_;
    QPointer<ui::Button> nextButton_;
    QPointer<ui::Label> pageLabel_;
};

}  // namespace tovrin
