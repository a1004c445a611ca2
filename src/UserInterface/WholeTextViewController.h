#pragma once

#include <QPointer>
#include <QString>

#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/text/LongText.h"

namespace tovrin {

namespace ui {
class Button;
class Label;
class ScrollView;
}  // namespace ui

// The whole of a text too long for where it showed (a chat bubble, an about-me, the status banner),
// a page at a time under Previous and Next: only the page shown is laid out, so a text of any length
// opens and turns at once. Pushed, it goes back as any screen; presented, its Done button closes it.
class WholeTextViewController : public ui::ViewController {
public:
    static constexpr qsizetype PageLength = ui::LongText::PageLength;
    static constexpr double TextMargin = 16;
    static constexpr double PageBarHeight = 50;

    WholeTextViewController(QString title, QString text);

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
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    ui::Button* makePageButton(const QString& title, qsizetype step);

    QString title_;
    QString text_;
    qsizetype page_ = 0;
    QPointer<ui::ScrollView> scrollView_;
    QPointer<ui::Label> textLabel_;
    QPointer<ui::Button> previousButton_;
    QPointer<ui::Button> nextButton_;
    QPointer<ui::Label> pageLabel_;
};

}  // namespace tovrin
