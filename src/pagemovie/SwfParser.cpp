/*
 * Turns the bytes of a movie file into a SwfMovie. The header is checked and the body unpacked
 * first; then readTags walks the tag records and handleTag passes each to the code for its kind.
 * Definitions go into the movie's dictionary, while place and remove tags edit the display list in
 * a TimelineBuilder, which showFrame copies into a finished frame. A sprite runs the same tag loop
 * on a builder of its own. Damage inside one tag becomes a warning and parsing goes on, whereas a
 * bad header or a cut main timeline fails the load.
 */
#include "pagemovie/SwfParser.h"

#include "pagemovie/SwfDecompress.h"
#include "pagemovie/SwfLimits.h"

#include <QCoreApplication>

#include <new>

namespace {
// The context is "SwfLoader", the same one the loader uses, so the messages of both are translated
// together.
QString tr(const char* text) { return QCoreApplication::translate("SwfLoader", text); }

// Values of the upper ten bits of a tag record's first word. Codes not listed here are skipped by
// handleTag.
enum TagCode {
    TagEnd = 0,
    TagShowFrame = 1,
    TagDefineShape = 2,
    TagPlaceObject = 4,
    TagRemoveObject = 5,
    TagDefineBits = 6,
    TagJpegTables = 8,
    TagSetBackgroundColor = 9,
    TagDefineFont = 10,
    TagDefineText = 11,
    TagDefineFontInfo = 13,
    TagDefineBitsLossless = 20,
    TagDefineBitsJpeg2 = 21,
    TagDefineShape2 = 22,
    TagPlaceObject2 = 26,
    TagRemoveObject2 = 28,
    TagDefineShape3 = 32,
    TagDefineText2 = 33,
    TagDefineBitsJpeg3 = 35,
    TagDefineBitsLossless2 = 36,
    TagDefineEditText = 37,
    TagDefineSprite = 39,
    TagDefineFont2 = 48,
    TagDefineFontInfo2 = 62,
    TagPlaceObject3 = 70,
    TagDefineFont3 = 75,
    TagDefineShape4 = 83,
    TagDefineBitsJpeg4 = 90,
};
}  // namespace

QString SwfParser::outOfMemoryText() { return tr("There is not enough memory to show the page movie."); }

SwfLoadResult SwfParser::parse(const QByteArray& file) {
    // Memory running out while the movie is decompressed or parsed fails
    // this load, not the program.
    try {
        return parseUnguarded(file);
    } catch (const std::bad_alloc&) {
        SwfLoadResult result;
        result.error = outOfMemoryText();
        return result;
    }
}

SwfLoadResult SwfParser::parseUnguarded(const QByteArray& file) {
    SwfLoadResult result;
    // Eight bytes are the fixed header: three of signature, one of version and four of length.
    if (file.size() < 8) {
        result.error =
            file.size() >= 3 && (file.startsWith("FWS") || file.startsWith("CWS") || file.startsWith("ZWS"))
                ? tr("The page movie is truncated.")
                : tr("The file is not a page movie.");
        return result;
    }
    const QByteArray signature = file.left(3);
    auto movie = std::make_shared<SwfMovie>();
    if (signature == "FWS")
        movie->m_compression = SwfMovie::Compression::None;
    else if (signature == "CWS")
        movie->m_compression = SwfMovie::Compression::Zlib;
    else if (signature == "ZWS")
        movie->m_compression = SwfMovie::Compression::Lzma;
    else {
        result.error = tr("The file is not a page movie.");
        return result;
    }
    SwfReader head(file);
    head.skip(3);
    movie->m_version = head.u8();
    const quint32 fileLength = head.u32();
    // The length counts the 8 header bytes. After them come at least 5 more: one for the smallest
    // frame rectangle, two for the frame rate and two for the frame count.
    if (fileLength < 8 + 5) {
        result.error = tr("The page movie is damaged: its header gives an impossible length.");
        return result;
    }
    // This must come before unpacking, because the declared length becomes the output cap of the
    // decompressors.
    if (qint64(fileLength) > SwfLimits::kMaxMovieBytes) {
        result.error = tr("The page movie is too large to be shown.");
        return result;
    }
    const qsizetype bodyLength = qsizetype(fileLength) - 8;

    QByteArray body;
    bool bodyShort = false;
    switch (movie->m_compression) {
        case SwfMovie::Compression::None:
            // Bytes beyond the declared length are dropped, and a file that ends early gives a
            // shorter body.
            body = file.mid(8, bodyLength);
            bodyShort = body.size() < bodyLength;
            break;
        case SwfMovie::Compression::Zlib: {
            const auto status =
                SwfDecompress::inflate(file.constData() + 8, file.size() - 8, bodyLength, &body);
            if (status == SwfDecompress::Corrupt) {
                result.error = tr("The page movie is damaged: its compressed data cannot be read.");
                return result;
            }
            // Judged by size and not by status, so a stream that ends properly but too early also
            // counts as short. A short body is not yet an error; the tags decide that below.
            bodyShort = body.size() < bodyLength;
            break;
        }
        case SwfMovie::Compression::Lzma: {
            // An LZMA movie has four bytes of compressed length after the header and then the five
            // property bytes, so its data starts at offset 12.
            if (file.size() < 12 + 5) {
                result.error = tr("The page movie is truncated.");
                return result;
            }
            SwfReader lz(file);
            lz.skip(8);
            const quint32 compressed = lz.u32();
            const qsizetype available = file.size() - 12;
            // The stored length leaves out the five property bytes. Taking the smaller value keeps
            // the read inside the file: a stored 1000 with 900 bytes available gives 900, not
            // 1005.
            const qsizetype inputLength = std::min<qsizetype>(available, qsizetype(compressed) + 5);
            const auto status = SwfDecompress::unlzma(file.constData() + 12, inputLength, bodyLength, &body);
            if (status == SwfDecompress::Corrupt) {
                result.error = tr("The page movie is damaged: its compressed data cannot be read.");
                return result;
            }
            bodyShort = body.size() < bodyLength;
            break;
        }
    }

    SwfReader r(body);
    const SwfRectTwips frame = r.rect();
    movie->m_frameRect = frame.toRectF();
    // The rate is 8.8 fixed point: 0x1800 is 6144, which gives 24 frames per second.
    movie->m_frameRate = r.u16() / 256.0;
    movie->m_declaredFrameCount = r.u16();
    if (!r.ok()) {
        result.error = tr("The page movie is truncated.");
        return result;
    }
    if (!(movie->m_frameRect.width() > 0) || !(movie->m_frameRect.height() > 0)) {
        result.error = tr("The page movie is damaged: its frame size is empty.");
        return result;
    }

    SwfParser parser(movie.get());
    TimelineBuilder main;
    bool sawEnd = false;
    const bool tagsComplete = parser.readTags(r, main, false, &sawEnd);
    // An end tag settles the matter, even if bytes after it are lost. Without one, the movie is
    // still accepted when the body has its full length and the last tag ends exactly where the
    // body does.
    if (!sawEnd && (!tagsComplete || bodyShort)) {
        result.error = tr("The page movie is truncated.");
        return result;
    }
    // Must run before the timeline is moved out and its frames are counted, since it may add the
    // only frame.
    parser.finishTimeline(main);
    movie->m_timeline = std::move(main.timeline);
    movie->m_animated = movie->m_timeline.frameCount() > 1;
    for (const auto& [id, c] : movie->m_characters)
        if (c->kind == SwfCharacter::Sprite && static_cast<const SwfSprite&>(*c).timeline.frameCount() > 1)
            movie->m_animated = true;
    // Fonts stay in the parser's own map until all tags are read and join the dictionary only now.
    // Until then, code that asks whether an id is taken has to look in both maps, as addCharacter
    // does.
    for (auto& [id, font] : parser.m_fonts) movie->m_characters.emplace(id, font);
    result.movie = std::move(movie);
    return result;
}

// Reads tag records until an end tag or the end of the data. False means a record header or body
// was cut off; true with sawEnd unset means the data stopped on a tag boundary without an end tag.
bool SwfParser::readTags(SwfReader& r, TimelineBuilder& tl, bool insideSprite, bool* sawEnd) {
    *sawEnd = false;
    while (!r.atEnd()) {
        const quint16 codeAndLength = r.u16();
        // The first word holds the code above a 6-bit length: 1669 is 26 * 64 + 5, a PlaceObject2
        // of 5 bytes. The length value 63 says that the real length follows in 32 bits.
        const int code = codeAndLength >> 6;
        qint64 length = codeAndLength & 0x3f;
        if (length == 0x3f) length = r.u32();
        if (!r.ok()) return false;
        if (length > r.remaining()) return false;
        ++m_movie->m_tagCount;
        // Each tag gets a reader limited to its own bytes, so a handler that reads too much or too
        // little cannot put the following tags out of step.
        SwfReader body = r.sub(qsizetype(length));
        if (code == TagEnd) {
            *sawEnd = true;
            return true;
        }
        handleTag(code, body, tl, insideSprite);
    }
    return true;
}

void SwfParser::warn(const QString& text) {
    // Texts after the hundredth are dropped, so a badly damaged file cannot grow the list without
    // bound.
    if (m_movie->m_warnings.size() < 100) m_movie->m_warnings.append(text);
}

void SwfParser::addCharacter(const std::shared_ptr<SwfCharacter>& c) {
    // The first definition of an id is the one that counts.
    if (m_movie->m_characters.count(c->id) || m_fonts.count(c->id)) return;
    m_movie->m_characters.emplace(c->id, c);
}

// Display-list tags work on whichever timeline is passed in; definitions are handled for the main
// timeline only. Cases that break out of the switch reach the damage check at the end, while those
// that return skip it.
void SwfParser::handleTag(int code, SwfReader& body, TimelineBuilder& tl, bool insideSprite) {
    switch (code) {
        case TagShowFrame:
            showFrame(tl);
            return;
        case TagPlaceObject:
            placeObject1(body, tl);
            break;
        case TagPlaceObject2:
            placeObject23(body, tl, false);
            break;
        case TagPlaceObject3:
            placeObject23(body, tl, true);
            break;
        case TagRemoveObject:
            // The character id comes first and is not needed, since the depth alone picks the
            // entry.
            body.u16();
            if (body.ok()) {
                tl.list.erase(body.u16());
                tl.dirty = true;
            }
            break;
        case TagRemoveObject2:
            if (const quint16 depth = body.u16(); body.ok()) {
                tl.list.erase(depth);
                tl.dirty = true;
            }
            break;
        default:
            // This also bounds recursion: a sprite defined inside a sprite is ignored, so readTags
            // is never nested more than one level deep.
            if (insideSprite) return;  // only control tags belong to a sprite's timeline
            switch (code) {
                case TagDefineShape:
                    defineShape(body, 1);
                    break;
                case TagDefineShape2:
                    defineShape(body, 2);
                    break;
                case TagDefineShape3:
                    defineShape(body, 3);
                    break;
                case TagDefineShape4:
                    defineShape(body, 4);
                    break;
                case TagJpegTables:
                    // The first non-empty tables are kept; later ones are ignored.
                    if (m_jpegTables.isEmpty()) m_jpegTables = body.bytes(body.remaining());
                    break;
                case TagDefineBits:
                case TagDefineBitsJpeg2:
                case TagDefineBitsJpeg3:
                case TagDefineBitsJpeg4:
                    defineBitsJpeg(body, code);
                    break;
                case TagDefineBitsLossless:
                    defineBitsLossless(body, false);
                    break;
                case TagDefineBitsLossless2:
                    defineBitsLossless(body, true);
                    break;
                case TagSetBackgroundColor:
                    // The colour is taken only if it was read whole, so a cut tag leaves the old
                    // background.
                    if (const QColor c = body.rgb(); body.ok()) m_movie->m_background = c;
                    break;
                case TagDefineFont:
                    defineFont1(body);
                    break;
                case TagDefineFont2:
                    defineFont23(body, false);
                    break;
                case TagDefineFont3:
                    defineFont23(body, true);
                    break;
                case TagDefineFontInfo:
                    defineFontInfo(body, false);
                    break;
                case TagDefineFontInfo2:
                    defineFontInfo(body, true);
                    break;
                case TagDefineText:
                    defineText(body, false);
                    break;
                case TagDefineText2:
                    defineText(body, true);
                    break;
                case TagDefineEditText:
                    defineEditText(body);
                    break;
                case TagDefineSprite:
                    defineSprite(body);
                    break;
                default:
                    return;  // scripts, sounds and everything else are not drawn
            }
    }
    // The budget warning is given once per movie and takes the place of the damage warning for
    // that tag.
    if (m_shapeBudget.exhausted && !m_shapeBudgetWarned) {
        m_shapeBudgetWarned = true;
        warn(QStringLiteral("too many shape edges or styles; the rest of the shapes is not drawn"));
    } else if (!body.ok()) {
        warn(QStringLiteral("tag %1 is damaged and was skipped in part").arg(code));
    }
}

// Stores the current display list as a finished frame. The list itself is kept, so objects stay on
// the following frames until they are replaced or removed. Because each frame is a full copy, its
// entries are charged to a budget shared by the main timeline and all sprites: 100 objects fit on
// 4000 frames, which makes 400000.
void SwfParser::showFrame(TimelineBuilder& tl) {
    const qint64 n = qint64(tl.list.size());
    if (m_displayEntries + n > SwfLimits::kMaxDisplayEntries) {
        if (m_displayEntries < SwfLimits::kMaxDisplayEntries)
            warn(QStringLiteral("too many frames; the rest of the timeline is ignored"));
        // Filling the budget makes later frames with objects fail the same test without a second
        // warning.
        m_displayEntries = SwfLimits::kMaxDisplayEntries;
        return;
    }
    // An empty frame costs one entry, so a long run of them is bounded as well.
    m_displayEntries += std::max<qint64>(n, 1);
    std::vector<SwfDisplayObject> frame;
    frame.reserve(tl.list.size());
    for (const auto& [depth, obj] : tl.list) frame.push_back(obj);
    tl.timeline.frames.push_back(std::move(frame));
    tl.dirty = false;
}

void SwfParser::finishTimeline(TimelineBuilder& tl) {
    // A timeline without any ShowFrame still shows what it placed.
    if (tl.timeline.frames.empty()) showFrame(tl);
    // showFrame refuses the frame when the budget is spent, so an empty one is added here. A
    // finished timeline therefore has at least one frame.
    if (tl.timeline.frames.empty()) tl.timeline.frames.emplace_back();
}

void SwfParser::placeObject1(SwfReader& r, TimelineBuilder& tl) {
    SwfDisplayObject obj;
    obj.characterId = r.u16();
    obj.depth = r.u16();
    obj.matrix = r.matrix();
    if (!r.ok()) return;
    if (r.remaining() > 0) {
        // The colour transform is optional. Reading it through a copy means that a cut one leaves
        // r intact: the object is still placed, with its default colours and without a damage
        // warning.
        SwfReader probe = r;
        const SwfColorTransform cx = probe.colorTransform(false);
        if (probe.ok()) obj.colorTransform = cx;
    }
    // The number of frames finished so far is also the zero-based index of the frame being built.
    obj.placedFrame = tl.timeline.frameCount();
    tl.list[obj.depth] = obj;
    tl.dirty = true;
}

// Steps over a filter list without using it. The sizes must be exact because further fields of the
// placement follow the list.
bool SwfParser::skipFilters(SwfReader& r) {
    const int count = r.u8();
    for (int i = 0; i < count && r.ok(); ++i) {
        switch (r.u8()) {
            case 0:
                r.skip(23);
                break;  // drop shadow
            case 1:
                r.skip(9);
                break;  // blur
            case 2:
                r.skip(15);
                break;  // glow
            case 3:
                r.skip(27);
                break;  // bevel
            case 4:     // gradient glow
            case 7: {   // gradient bevel
                const int colors = r.u8();
                // Five bytes per colour plus 19 fixed ones: three colours skip 34 bytes.
                r.skip(qsizetype(colors) * 5 + 19);
                break;
            }
            case 5: {  // convolution
                const int x = r.u8(), y = r.u8();
                // The matrix has x * y four-byte values: a 3 by 3 one skips 8 + 36 + 5 = 49 bytes.
                r.skip(8 + qsizetype(x) * y * 4 + 5);
                break;
            }
            case 6:
                r.skip(80);
                break;  // colour matrix
            default:
                // The size of an unknown filter cannot be told, so nothing after it could be read
                // correctly.
                r.fail();
                break;
        }
    }
    return r.ok();
}

// Places a new object, changes the one at a depth, or swaps its character, depending on the flags.
// The optional fields have no markers of their own, so they must be read in exactly this order,
// including those whose values are not used.
void SwfParser::placeObject23(SwfReader& r, TimelineBuilder& tl, bool v3) {
    const quint8 flags = r.u8();
    const quint8 flags2 = v3 ? r.u8() : 0;
    const quint16 depth = r.u16();
    const bool move = flags & 0x01;
    const bool hasCharacter = flags & 0x02;
    if (v3 && ((flags2 & 0x08) || ((flags2 & 0x10) && hasCharacter))) r.string();  // class name
    const quint16 characterId = hasCharacter ? r.u16() : 0;
    if (!r.ok()) return;

    auto existing = tl.list.find(depth);
    SwfDisplayObject obj;
    // A move starts from a copy of the object already at that depth, so fields without a flag keep
    // their values. A move to an empty depth works only if it names a character, and a plain
    // placement starts from defaults and replaces what was there.
    if (move) {
        if (existing == tl.list.end() && !hasCharacter) return;
        if (existing != tl.list.end()) obj = existing->second;
    } else if (!hasCharacter) {
        return;
    }
    obj.depth = depth;
    if (hasCharacter) {
        // An object placed on frame 3 and only moved on frame 5 keeps 3; a different character or
        // a fresh placement sets the current frame.
        if (obj.characterId != characterId || !move) obj.placedFrame = tl.timeline.frameCount();
        obj.characterId = characterId;
    }
    if (flags & 0x04) obj.matrix = r.matrix();
    if (flags & 0x08) obj.colorTransform = r.colorTransform(true);
    if (flags & 0x10) r.u16();     // ratio (morph shapes are not drawn)
    if (flags & 0x20) r.string();  // instance name
    if (flags & 0x40) obj.clipDepth = r.u16();
    if (v3) {
        if (flags2 & 0x01) skipFilters(r);
        if (flags2 & 0x02) {
            const int mode = r.u8();
            // Modes 0 and 1 and values above 14 all become Normal, so the cast gets only 2 to 14.
            obj.blendMode = (mode >= 2 && mode <= 14) ? SwfBlendMode(mode) : SwfBlendMode::Normal;
        }
        if (flags2 & 0x04) r.u8();  // bitmap cache
        if (flags2 & 0x20) obj.visible = r.u8() != 0;
    }
    // The list is changed only after every field was read, so a damaged tag leaves the earlier
    // object at this depth as it was.
    if (!r.ok()) return;
    tl.list[depth] = obj;
    tl.dirty = true;
}

void SwfParser::defineSprite(SwfReader& r) {
    auto sprite = std::make_shared<SwfSprite>();
    sprite->id = r.u16();
    r.u16();  // frame count as declared; the frames read count
    if (!r.ok()) return;
    TimelineBuilder tl;
    bool sawEnd = false;
    // The result and sawEnd are not looked at: a sprite that is cut off keeps the frames read so
    // far instead of failing the movie.
    readTags(r, tl, true, &sawEnd);
    finishTimeline(tl);
    sprite->timeline = std::move(tl.timeline);
    addCharacter(sprite);
}

// Movies from version 6 on store text as UTF-8. Older ones are read as Latin-1, one character per
// byte: the single byte 0xE9 is an accented e in version 5, while version 6 needs the two bytes
// 0xC3 0xA9 for it.
QString SwfParser::decodeText(const QByteArray& bytes) const {
    return m_movie->m_version >= 6 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}
