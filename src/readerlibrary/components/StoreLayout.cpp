/*
 * Sets the vertical line step alone; a null scroller is ignored.
 */
#include "readerlibrary/components/StoreLayout.h"
#include <QAbstractScrollArea>
#include <QScrollBar>

void StoreLayout::apply(QAbstractScrollArea* scroller) {
    if (scroller) scroller->verticalScrollBar()->setSingleStep(LINE_STEP);
}
