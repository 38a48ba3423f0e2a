#pragma once
// One page of an open issue.
// Holds the record's fields used so far; the issue model fills the rest.
#include <memory>

class Publication;

class PageModel {
public:
    std::weak_ptr<Publication> pub;  // the open issue the page belongs to
    int pageInSection = 0;           // its number within its section, from 1
    int pageInPub = 0;               // its number in the whole issue
};
