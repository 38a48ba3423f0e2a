#pragma once
// Entry functions of the reader library's fuzz targets: each reads one input
// the way the reader reads that kind of outside input, and aborts when a
// property that must hold for any input is broken. They are shared by the
// libFuzzer targets (fuzz_<name>.cpp) and the corpus test, which runs them
// over the seeds in tests/data/fuzz/<name>/ on every build.
//
// Every entry returns 0. A Qt application object must exist (the corpus test
// has one; the libFuzzer targets make one in LLVMFuzzerInitialize). Entries
// that use the reader's singletons give each input a storage folder of its
// own and fresh singletons, and send nothing over the network: requests go
// to an HTTP proxy at 127.0.0.1:1, which refuses them.
#include <cstddef>
#include <cstdint>

// A publist answer read by PublistParser, every entity made into its model.
int publistFuzzOne(const uint8_t* data, size_t size);

// A publist answer handled by the catalogue service (Pubstore::processAnswer)
// on top of a stored catalogue, then again on top of itself, and the stored
// entity map read back after a restart. Slow (files, event loop).
int publistMergeFuzzOne(const uint8_t* data, size_t size);

// A server app-properties answer: AppPropertiesLoader::isPropertiesDocument,
// then the answer handled (stored and applied), then the stored copy applied
// again after a restart.
int appPropertiesFuzzOne(const uint8_t* data, size_t size);

// An account file applied to a fresh AP (AccountConfig::apply).
int accountFileFuzzOne(const uint8_t* data, size_t size);

// A decrypted download manifest: the marker file's text as the manifest
// loader reads it, then a downloader started on an issue whose marker file
// holds it, until its group jobs are built. Aborts when a group's target file
// lies outside the issue folder or the counts are out of range.
int manifestFuzzOne(const uint8_t* data, size_t size);

// An encrypted manifest body as the content server sends it: decrypted,
// stored and read by DownloadManifestLoader (through a file URL).
int manifestCipherFuzzOne(const uint8_t* data, size_t size);

// An issue's "index.xml" opened by the viewer's issue model (Publication)
// in an issue folder with two page folders; aborts when a derived file lies
// outside the issue folder, a page has no usable size or spread, a markup's
// hit area is not finite, or the issue answers other than once.
int issueIndexFuzzOne(const uint8_t* data, size_t size);
// An issue's "index.xml" glanced at for its first spread
// (FirstSpreadGlance): the answer is made of pieces of the input, and a
// well-formed input gives a well-formed answer.
int firstSpreadGlanceFuzzOne(const uint8_t* data, size_t size);
// An issue's "versions.xml" beside two small manifests, the last version
// chosen; the same properties as above.
int issueVersionsFuzzOne(const uint8_t* data, size_t size);
// A cue file of an audio markup (CueFile::parse, pageFor).
int cueFileFuzzOne(const uint8_t* data, size_t size);
// An XML file of an issue read for its on-demand assets.
int onDemandAssetsFuzzOne(const uint8_t* data, size_t size);
// A location an HTML bundle navigates to (HtmlBundle::read, entryUrl).
int bundleRequestFuzzOne(const uint8_t* data, size_t size);
// A page address as go-to requests read it; made addresses read back.
int pageAddressFuzzOne(const uint8_t* data, size_t size);
// An annotation file's JSON imported into a fresh store; what was imported
// exports to a file that imports to the same records.
int annotationImportFuzzOne(const uint8_t* data, size_t size);
// A cover preview manifest (Preview::parseManifest); pictures stay below the
// issue's address, also after percent-decoding.
int previewManifestFuzzOne(const uint8_t* data, size_t size);
// A localized strings text, read as a properties file and as a strings file.
int localizedStringsFuzzOne(const uint8_t* data, size_t size);
// The showcase's advertisement document.
int showcaseAdFuzzOne(const uint8_t* data, size_t size);
// A zone list answer made into zones.
int zoneListFuzzOne(const uint8_t* data, size_t size);
// The info text of a tapped push message.
int pushMessageFuzzOne(const uint8_t* data, size_t size);
// The desktop update descriptor.
int updateFeedFuzzOne(const uint8_t* data, size_t size);
// A Content-Range header value.
int contentRangeFuzzOne(const uint8_t* data, size_t size);

// Names of the entries and their seed folders (tests/data/fuzz/<seeds>).
struct ReaderFuzzEntry {
    const char* name;
    int (*run)(const uint8_t*, size_t);
    const char* seeds;
};
inline constexpr ReaderFuzzEntry kReaderFuzzEntries[] = {
    {"publist", publistFuzzOne, "publist"},
    {"publist_merge", publistMergeFuzzOne, "publist"},
    {"app_properties", appPropertiesFuzzOne, "app-properties"},
    {"account_file", accountFileFuzzOne, "account"},
    {"manifest", manifestFuzzOne, "manifest"},
    {"manifest_cipher", manifestCipherFuzzOne, "manifest-cipher"},
    {"issue_index", issueIndexFuzzOne, "issue-index"},
    {"first_spread_glance", firstSpreadGlanceFuzzOne, "issue-index"},
    {"issue_versions", issueVersionsFuzzOne, "issue-versions"},
    {"cue_file", cueFileFuzzOne, "cue-file"},
    {"on_demand_assets", onDemandAssetsFuzzOne, "on-demand-assets"},
    {"bundle_request", bundleRequestFuzzOne, "bundle-request"},
    {"page_address", pageAddressFuzzOne, "page-address"},
    {"annotation_import", annotationImportFuzzOne, "annotation-import"},
    {"preview_manifest", previewManifestFuzzOne, "preview-manifest"},
    {"localized_strings", localizedStringsFuzzOne, "localized-strings"},
    {"showcase_ad", showcaseAdFuzzOne, "showcase-ad"},
    {"zone_list", zoneListFuzzOne, "zone-list"},
    {"push_message", pushMessageFuzzOne, "push-message"},
    {"update_feed", updateFeedFuzzOne, "update-feed"},
    {"content_range", contentRangeFuzzOne, "content-range"},
};
