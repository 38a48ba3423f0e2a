#include "pubstore/views/BookshelfView.h"

BookshelfView::BookshelfView(QWidget* parent) : PlaceholderScreen(QStringLiteral("Bookshelf"), parent) {}
