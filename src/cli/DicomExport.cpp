/*
 * Adds the DICOM options to a command and exports one measurement as a DICOM visual-field file.
 * ExportDicom checks the eye option and the target before opening anything. It then opens the file
 * through a CliSession so the user's privacy settings apply, resolves the eye from the document
 * when none was given, and writes the file, printing the writer's warnings afterwards.
 */
#include "DicomExport.h"

#include <iostream>
#include <vector>

#include "CliDocument.h"
#include "Output.h"
#include "VisualFieldDicom.h"

namespace bv::cli {

void AddDicomExportOptions(CLI::App& cmd, DicomCliOptions& o) {
    cmd.add_option("--eye", o.eye,
                   "dicom: the eye tested, left or right (default: the side of the blind spot the test located, "
                   "else the eye the comment names)");
    cmd.add_option("--patient-name", o.patientName, "dicom: the patient's name, as Family^Given (default: none)");
    cmd.add_option("--patient-id", o.patientId, "dicom: the patient's ID (default: none)");
}

int ExportDicom(const std::string& file, const std::string& out, const std::string& password,
                const DicomCliOptions& options) {
    dicom::DicomExportOptions o;
    if (!options.eye.empty()) {
        o.eye = dicom::ParseEye(options.eye);
        if (!o.eye) {
            std::cerr << "--eye takes left or right.\n";
            return 1;
        }
    }
    // An empty OUT or "-" is refused: a DICOM export is never written to standard output.
    if (out.empty() || out == "-") {
        std::cerr << "A DICOM export needs -o OUT.dcm.\n";
        return 1;
    }
    if (const Status target = dicom::CheckDicomTarget(out, file); !target) {
        std::cerr << target.message << '\n';
        return 1;
    }
    o.patientName = options.patientName;
    o.patientId = options.patientId;
    CliSession session(PasswordFromArgsOrEnv(password));
    // The privacy options are the user's, from the settings file, as for the printed page.
    o.anonymous = session.Settings().banonym != 0;
    o.anonymousComment = session.Settings().bcommnt != 0;
    int status = 0;
    CBlinkvaleDoc* doc = session.Open(file, status);
    if (doc == nullptr) return status;
    // Right is only a starting value; ResolveEye sets the eye or refuses.
    dicom::Eye eye = dicom::Eye::Right;
    if (const Status named = dicom::ResolveEye(*doc, o, eye); !named) {
        std::cerr << named.message << " (--eye left|right)\n";
        return 1;
    }
    std::vector<std::string> warnings;
    const Status written = dicom::WriteVisualFieldDicom(*doc, o, out, &warnings);
    if (!written) {
        FileMessage(out, written.message);
        // A failed write ends with status 2, while the earlier checks end with 1.
        return 2;
    }
    // Warnings are printed only after a successful write, each naming the input file.
    for (const std::string& w : warnings) std::cerr << "Warning: " << file << ": " << w << '\n';
    return 0;
}

}  // namespace bv::cli
