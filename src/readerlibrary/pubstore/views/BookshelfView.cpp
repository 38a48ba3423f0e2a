#include "readerlibrary/pubstore/views/BookshelfView.h"

BookshelfView::BookshelfView(QWidget* parent) : StorePlaceholderScreen(QStringLiteral("Bookshelf"), parent) {}
