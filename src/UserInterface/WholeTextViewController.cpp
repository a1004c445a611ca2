/*
 * Shows a long text one page at a time, paging with ui::LongText at PageLength characters.
 * showPage clamps and stores the page; once the view exists, it also updates the text, the counter
 * and the buttons, and scrolls back to the top. loadView builds a scroll view holding the text
 * label and a bottom bar of Previous, a page label and Next. viewDidLoad then shows the stored
 * page, so a showPage call made earlier is only remembered until then. Layout hides the bar for
 * single-page text, and a Done item is added when the screen is the root of a presented stack.
 */
#include "UserInterface/WholeTextViewController.h"

#include "Categories/UI/Color+Tovrin.h"
#include "Categories/UI/Font+Tovrin.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/scrolling/ScrollView.h"
#include "platform/ui/text/Label.h"

namespace tovrin {

WholeTextViewController::WholeTextViewController(QString title, QString text)
    : title_(std::move(title)), text_(std::move(text)) {
    // Layout places the scroll view below the top layout guide itself.
    setAutomaticallyAdjustsScrollViewInsets(false);
}

qsizetype WholeTextViewController::numberOfPages() const {
    return ui::LongText::numberOfPages(text_, PageLength);
}

QString WholeTextViewController::textOfPage(qsizetype page) const {
    return ui::LongText::page(text_, page, PageLength);
}

void WholeTextViewController::showPage(qsizetype page) {
    // Out-of-range requests stop at the ends: with 3 pages, 5 becomes 2 and -1 becomes 0.
    page_ = std::clamp<qsizetype>(page, 0, numberOfPages() - 1);
    if (!isViewLoaded()) return;
    textLabel_->setText(textOfPage(page_));
    // Pages count from zero but show from one: page_ 0 of 3 reads "Page 1 of 3".
    pageLabel_->setText(localizedString("Page %1 of %2").arg(page_ + 1).arg(numberOfPages()));
    previousButton_->setEnabled(page_ > 0);
    nextButton_->setEnabled(page_ + 1 < numberOfPages());
    view()->setNeedsLayout();
    // Every page turn starts at the top of the new page.
    scrollView_->setContentOffset(QPointF(0, 0));
}

ui::Button* WholeTextViewController::makePageButton(const QString& title, qsizetype step) {
    auto* button = new ui::Button(ui::Button::Type::System);
    button->setTitle(title);
    button->setAccessibilityLabel(title);
    button->setAccessibilityIdentifier(title);
    button->titleLabel()->setFont(tovrinFont(QStringLiteral("DINOT-Medium"), 16));
    button->addTarget(ui::Control::TouchUpInside,
                      [weak = weakSelf<WholeTextViewController>(), step](ui::Control&) {
                          // Held weakly so the button does not keep the screen alive; extra taps
                          // at either end are absorbed by the clamp in showPage.
                          if (const auto self = weak.lock()) self->showPage(self->page_ + step);
                      });
    return button;
}

void WholeTextViewController::loadView() {
    auto* root = new ui::View();
    root->setBackgroundColor(Qt::white);
    scrollView_ = new ui::ScrollView(root);
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setAccessibilityIdentifier(QStringLiteral("WholeMessage"));
    textLabel_ = new ui::Label();
    textLabel_->setNumberOfLines(0);
    textLabel_->setFont(tovrinFont(QStringLiteral("DINOT"), 16));
    textLabel_->setTextColor(tovrinGrayBlack1Color());
    textLabel_->setAccessibilityIdentifier(QStringLiteral("WholeMessageText"));
    // Only the text scrolls; the page bar is added to the root view so that it stays fixed at the
    // bottom.
    scrollView_->addSubview(textLabel_);
    previousButton_ = makePageButton(localizedString("Previous"), -1);
    nextButton_ = makePageButton(localizedString("Next"), 1);
    pageLabel_ = new ui::Label();
    pageLabel_->setFont(tovrinFont(QStringLiteral("DINOT"), 14));
    pageLabel_->setTextColor(tovrinGray3Color());
    pageLabel_->setTextAlignment(Qt::AlignCenter);
    for (ui::View* piece : {static_cast<ui::View*>(previousButton_), static_cast<ui::View*>(nextButton_),
                            static_cast<ui::View*>(pageLabel_)}) {
        root->addSubview(piece);
    }
    setView(root);
}

void WholeTextViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setTitle(title_);
    // Applies whatever page showPage stored before the view existed, page 0 otherwise.
    showPage(page_);
}

// At the bottom of a stack presented for it, there is no screen to go back to: Done closes it.
void WholeTextViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    const auto navigation = navigationController();
    const bool presented = navigation && navigation->presentingViewController() &&
                           !navigation->viewControllers().empty() &&
                           navigation->viewControllers().front().get() == this;
    // Done is added only for a presented root, and never over a right item that is already there,
    // which also stops a second one on later appearances.
    if (!presented || navigationItem().rightBarButtonItem()) return;
    auto done = std::make_shared<ui::BarButtonItem>(localizedString("Done"), ui::BarButtonItem::Style::Done,
                                                    [weak = weakSelf<WholeTextViewController>()] {
                                                        if (const auto self = weak.lock())
                                                            self->dismissViewController(true);
                                                    });
    done->setAccessibilityLabel(localizedString("Done"));
    done->setAccessibilityIdentifier(QStringLiteral("Done"));
    done->setBackItem(true);
    navigationItem().setRightBarButtonItem(done);
}

void WholeTextViewController::viewWillLayoutSubviews() {
    const QRectF area = view()->bounds();
    const double top = area.top() + topLayoutGuideLength();
    const bool paged = numberOfPages() > 1;
    // With a single page the bar has no height and stays hidden, and the scroll view reaches the
    // bottom.
    const double bar = paged ? PageBarHeight : 0;
    for (ui::View* piece : {static_cast<ui::View*>(previousButton_), static_cast<ui::View*>(nextButton_),
                            static_cast<ui::View*>(pageLabel_)}) {
        piece->setHidden(!paged);
    }
    const double barTop = area.bottom() - bar;
    // The bar is split into equal thirds: a 360 point width gives 120 points each to Previous, the
    // counter and Next.
    const double third = area.width() / 3;
    previousButton_->setFrame(QRectF(area.left(), barTop, third, bar));
    pageLabel_->setFrame(QRectF(area.left() + third, barTop, third, bar));
    nextButton_->setFrame(QRectF(area.left() + 2 * third, barTop, third, bar));
    // Clamped at 0 for when the top guide reaches below the bar's top.
    scrollView_->setFrame(QRectF(area.left(), top, area.width(), std::max(0.0, barTop - top)));
    const double width = area.width() - 2 * TextMargin;
    // The label's height comes from wrapping at the width inside both margins: 360 points wide
    // leaves 328 for the text.
    const double height = textLabel_->sizeThatFits(QSizeF(width, 0)).height();
    textLabel_->setFrame(QRectF(TextMargin, TextMargin, width, height));
    // The content height adds a margin above and below the text, so the last line can scroll clear
    // of the edge.
    scrollView_->setContentSize(QSizeF(area.width(), height + 2 * TextMargin));
}

}  // namespace tovrin
