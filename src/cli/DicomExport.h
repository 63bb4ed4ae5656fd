#pragma once
// `export --format dicom`: its options and the export itself.

#include <CLI/CLI.hpp>

#include <string>

namespace bv::cli {

struct DicomCliOptions {
    std::string eye;
    std::string patientName;
    std::string patientId;
};

void AddDicomExportOptions(CLI::App& cmd, DicomCliOptions& options);

// Opens `file` and writes its DICOM object to `out`; the exit status.
int ExportDicom(const std::string& file, const std::string& out, const std::string& password,
                const DicomCliOptions& options);

}  // namespace bv::cli
