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
};
