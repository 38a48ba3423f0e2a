#pragma once
// Picks out of an issue's manifest, before it is parsed, what the issue's
// first spread is made of, so that the viewer can show that spread while
// the whole manifest is still being read (a manifest of a thousand pages
// takes several times longer to parse and build than its first spread
// takes to show).
//
//   const QByteArray glance = FirstSpreadGlance::manifestOfFirstSpread(bytes);
//   if (!glance.isEmpty()) ... parse and build it like the manifest itself ...
//
// The answer is a small manifest of its own, made of pieces of the original
// copied byte for byte: the root element's start tag; the first section
// that has pages, with its start tag and its first "name" and "id"; of its
// pages (those of its first "Pages"), the first two and the last as the
// model sorts them by PageInSection; and the source pages those refer to
// (the last one of each id, which the model keeps). Built into a model in
// the same way as the manifest, its first spread is the manifest's first
// spread. Nothing else in it can be relied on (page counts, cover names,
// markups, assets).
//
// The glance looks only at the bytes' structure: tags and their quoted
// attribute values, comments, CDATA sections, processing instructions. It
// checks nothing that only a parser can; the whole manifest is read and
// checked as always, and the model built from it replaces the spread
// shown. Where the glance cannot be sure of reading a name as the parser
// would, it answers "": a document type declaration (which may declare
// entities), an encoding other than UTF-8, a reference or markup inside a
// value it compares (a source page's id, a page's PageInSection or its
// SourcePageRef), a source page it cannot name, a page whose source page is
// not there, a tag left open or closed by another name, a depth over the
// limit, or no section with pages.
#include <QByteArray>

namespace FirstSpreadGlance {
QByteArray manifestOfFirstSpread(const QByteArray& xml);
}  // namespace FirstSpreadGlance
