#include "DicomExport.h"

#include <iostream>

#include "CliDocument.h"
#include "VisualFieldDicom.h"
#include "params/SettingsFile.h"
#include "params/SettingsLocation.h"

namespace bv::cli {

void AddDicomExportOptions(CLI::App& cmd, DicomCliOptions& o) {
    cmd.add_option("--eye", o.eye, "dicom: the eye tested, left or right (default: the eye the comment names)");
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
    // The privacy options are the user's, from the settings file, as for the printed page.
    CParam settings;
    SettingsFile().Load(settings, SettingsFilePath(ProgramDirectory()), PosixSystemInfo{});
    o.anonymous = settings.banonym != 0;
    o.anonymousComment = settings.bcommnt != 0;

    CliSession session(PasswordFromArgsOrEnv(password));
    int status = 0;
    CBlinkvaleDoc* doc = session.Open(file, status);
    if (doc == nullptr) return status;
    dicom::Eye eye = dicom::Eye::Right;
    if (const Status named = dicom::ResolveEye(*doc, o, eye); !named) {
        std::cerr << named.message << " (--eye left|right)\n";
        return 1;
    }
    const Status written = dicom::WriteVisualFieldDicom(*doc, o, out);
    if (!written) {
        std::cerr << written.message << '\n';
        return 2;
    }
    return 0;
}

}  // namespace bv::cli
