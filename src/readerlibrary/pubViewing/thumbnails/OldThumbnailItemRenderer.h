#pragma once
// The spread renderer of the thumbnail screen: ThumbnailRenderer's columns,
// states and taps, sized by its cell, plus one highlight per page column
// (leftHighlight, rightHighlight), shown exactly when that column is shown
// and the pagePickerHighlightMap holds true for the page's id: a
// frame in the brand colour round the thumbnail with a corner mark.
#include "readerlibrary/pubViewing/thumbnails/ThumbnailRenderer.h"

class OldThumbnailItemRenderer : public ThumbnailRenderer {
    Q_OBJECT
public:
    explicit OldThumbnailItemRenderer(QWidget* parent = nullptr);

    QWidget* leftHighlight() const { return m_leftHighlight; }
    QWidget* rightHighlight() const { return m_rightHighlight; }
    QSize sizeHint() const override;

protected:
    void commitProperties() override;
    void layoutColumns() override;
    int maxColumnWidth() const override;

private:
    QWidget* m_leftHighlight;
    QWidget* m_rightHighlight;
};
