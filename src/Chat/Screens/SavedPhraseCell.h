#pragma once

#include <QString>

#include "platform/ui/scrolling/CollectionViewCell.h"

namespace tovrin {

class MessageMediaContainerView;
class ToggleButton;

// One saved phrase in a chat bubble, with a selection mark that follows the cell's selection
// (golden when selected). The whole cell is one accessibility element named by its phrase.
class SavedPhraseCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    static const QString ReuseIdentifier;
    // The phrases' measure: the application's font at 17 pt within 201 pt; the row adds 16 pt.
    static constexpr double MeasuringFontSize = 17;
    static constexpr double MeasuringWidth = 201;
    static constexpr double VerticalPadding = 16;

    explicit SavedPhraseCell(QWidget* parent = nullptr);

    // The row's height for the phrase.
    static double heightForPhrase(const QString& phrase);

    MessageMediaContainerView* messageMediaContainer() const { return messageMediaContainer_; }
    ToggleButton* selectButton() const { return selectButton_; }
    // Whether the selection mark shows (the edit screen's cells).
    bool showsSelectButton() const { return showsSelectButton_; }
    void setShowsSelectButton(bool shows);

    QString text() const;
    void setText(const QString& text);

    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    QString accessibilityLabel() const override;

protected:
    void layoutSubviews() override;

private:
    void updateSelectButton();

    MessageMediaContainerView* messageMediaContainer_;
    ToggleButton* selectButton_;
    bool showsSelectButton_ = false;
};

}  // namespace tovrin
