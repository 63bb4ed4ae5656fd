#pragma once
// One measurement as a DICOM "Ophthalmic Visual Field Static Perimetry Measurements" object
// (SOP class 1.2.840.10008.5.1.4.1.1.80.1), written with DCMTK. The command-line tool and the
// desktop program both write through here.

#include <optional>
#include <string>
#include <vector>

#include "Laterality.h"
#include "util/Status.h"

namespace bv {
class CBlinkvaleDoc;
}

namespace bv::dicom {

struct DicomExportOptions {
    std::optional<Eye> eye;   // else the located blind spot's, else the comment's; one is needed
    std::string patientName;  // DICOM person name (Family^Given); empty: left empty
    std::string patientId;
    bool anonymous = false;     // the anonymous print option: no comment, as on the printed page
    bool anonymousComment = false;  // the comment still printed in anonymous mode (bcommnt)
};

// Names a DICOM file may have: ending in ".dcm" (any case), and not the measurement's own file.
Status CheckDicomTarget(const std::string& target, const std::string& measurementPath);

// The eye of the export (ChooseLaterality): the option's, else the side of the blind spot the run
// located, else the comment's; a failure saying how to name it. Disagreements that were settled
// go to `warnings` when given.
Status ResolveEye(const CBlinkvaleDoc& doc, const DicomExportOptions& options, Eye& eye,
                  std::vector<std::string>* warnings = nullptr);

// Builds the object and writes it to `path` as a new file (through a temporary file, then
// linked or renamed; an existing file of that name is never replaced). The target is checked
// with CheckDicomTarget first. ResolveEye's warnings go to `warnings` when given.
Status WriteVisualFieldDicom(const CBlinkvaleDoc& doc, const DicomExportOptions& options, const std::string& path,
                             std::vector<std::string>* warnings = nullptr);

}  // namespace bv::dicom
