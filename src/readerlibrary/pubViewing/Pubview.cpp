#include "pubViewing/Pubview.h"
#include "utils/AP.h"

Pubview::Pubview(QWidget* parent) : PlaceholderScreen(QStringLiteral("Viewer"), parent) { setTabBarVisible(false); }

void Pubview::dataChanged() { AP::i()->viewingPublication = true; }

void Pubview::removedFromStage() { AP::i()->viewingPublication = false; }
