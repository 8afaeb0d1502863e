/*
 * Turns a CheckReport into its text form or its JSON form. Both writers walk the report's fields
 * in the same order and write texts through the escaping helpers of ByteEscape and architecture
 * names through ArchitectureCheck. Then come the findings, grouped by severity, and the status
 * that checkStatus derives from the report. The text form leaves unset fields out and puts errors
 * last, while the JSON form writes every key each time, with null for an unset value.
 */
#include "check/ReportWriter.h"

#include "check/ArchitectureCheck.h"
#include "check/ByteEscape.h"

namespace {

void writeTextField(std::ostream& out, const char* name, const std::optional<std::string>& value) {
    // An unset field writes nothing, not even its name.
    if (value) {
        out << name << ": ";
        writeEscapedText(out, *value);
        out << "\n";
    }
}

// Left out when the file was not read or its format is unknown.
void writeTextArchitectures(std::ostream& out, const char* name,
                            const std::optional<BinaryArchitectures>& binary) {
    // A binary that was read but not recognised shows no line, the same as one that was never
    // read.
    if (!binary || binary->format == BinaryArchitectures::Format::Unknown) {
        return;
    }
    out << name << ": " << joinedNames(architectureNames(*binary)) << " (" << formatName(*binary)
        << ")\n";
}

const char* loadText(CheckReport::Load load) {
    switch (load) {
        case CheckReport::Load::Loaded:
            return "loaded";
        case CheckReport::Load::Skipped:
            return "skipped";
        case CheckReport::Load::NotReached:
            // NotReached falls out of the switch and returns null, which the text writer takes as
            // no load line and the JSON writer as a null value.
            break;
    }
    return nullptr;
}

const char* statusText(int status) {
    switch (status) {
        // 0 and 2 match the exit statuses of the help text; any other value, 1 included, reads as
        // a failure.
        case 0:
            return "the launcher would start the runtime";
        case 2:
            return "the launcher would start the runtime, but see the warnings";
        default:
            return "the application cannot start";
    }
}

void writeJsonValue(std::ostream& out, const std::optional<std::string>& value) {
    if (value) {
        writeJsonString(out, *value);
    } else {
        out << "null";
    }
}

// A field after the first.
void writeJsonField(std::ostream& out, const char* name, const std::optional<std::string>& value) {
    // The leading comma means this can never write the first key, so writeJsonReport writes
    // launcher_version itself before any call to this.
    out << ",\"" << name << "\":";
    writeJsonValue(out, value);
}

void writeJsonArray(std::ostream& out, const std::vector<std::string>& items) {
    out << "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A comma goes before every item but the first: items a and b give ["a","b"].
        out << (i ? "," : "");
        writeJsonString(out, items[i]);
    }
    out << "]";
}

void writeJsonArchitectures(std::ostream& out, const char* name,
                            const std::optional<BinaryArchitectures>& binary) {
    out << ",\"" << name << "\":";
    // As in the text form, an Unknown format counts as not read, so the key is written with null.
    if (binary && binary->format != BinaryArchitectures::Format::Unknown) {
        writeJsonArray(out, architectureNames(*binary));
    } else {
        out << "null";
    }
}

// The severities in the order of the text report: the errors last, right
// before the status they decide.
constexpr Severity textOrder[] = {Severity::Note, Severity::Warning, Severity::Error};

void writeTextFinding(std::ostream& out, const Finding& finding) {
    // The line takes the shape {severity}[{code}]: {file}:{line}: {message}; the file part is left
    // out when the file is empty, and the line when it is 0.
    out << severityName(finding.code.severity) << "[" << finding.code.code << "]: ";
    if (!finding.file.empty()) {
        writeEscapedText(out, finding.file);
        out << ":";
        if (finding.line != 0) {
            out << finding.line << ":";
        }
        out << " ";
    }
    writeEscapedText(out, finding.message);
    out << "\n";
}

void writeJsonFinding(std::ostream& out, const Finding& finding) {
    out << "{\"code\":\"" << finding.code.code << "\",\"message\":";
    writeJsonString(out, finding.message);
    // File and line are left out of the object rather than written as an empty string or zero.
    if (!finding.file.empty()) {
        out << ",\"file\":";
        writeJsonString(out, finding.file);
    }
    if (finding.line != 0) {
        out << ",\"line\":" << finding.line;
    }
    out << "}";
}

// `,"{name}":[...]` with the findings of `severity`.
void writeJsonFindings(std::ostream& out, const char* name, const CheckReport& report,
                       Severity severity) {
    out << ",\"" << name << "\":[";
    // The separator becomes a comma only after a finding is written, because findings of other
    // severities are skipped in between.
    const char* separator = "";
    for (const Finding& finding : report.findings) {
        if (finding.code.severity == severity) {
            out << separator;
            writeJsonFinding(out, finding);
            separator = ",";
        }
    }
    out << "]";
}

}  // namespace

void writeTextReport(std::ostream& out, const CheckReport& report) {
    writeTextField(out, "launcher_version", report.launcherVersion);
    writeTextArchitectures(out, "launcher_architectures", report.launcherArchitectures);
    writeTextField(out, "config", report.config);
    writeTextField(out, "runtime_dir", report.runtimeDir);
    writeTextField(out, "library", report.library);
    writeTextArchitectures(out, "library_architectures", report.libraryArchitectures);
    writeTextField(out, "library_path_variable", report.libraryPathVariable);
    if (report.argv) {
        out << "argv: " << report.argv->size() << "\n";
        for (std::size_t i = 0; i < report.argv->size(); ++i) {
            out << "  [" << i << "] ";
            writeEscapedText(out, (*report.argv)[i]);
            out << "\n";
        }
    }
    if (const char* load = loadText(report.load)) {
        out << "load: " << load << "\n";
    }
    // The findings are walked once per severity, so each group keeps the order in which the report
    // holds them.
    for (const Severity severity : textOrder) {
        for (const Finding& finding : report.findings) {
            if (finding.code.severity == severity) {
                writeTextFinding(out, finding);
            }
        }
    }
    // Derived by checkStatus from the report alone; main's check returns the same number when
    // standard output is still good.
    const int status = checkStatus(report);
    out << "status: " << status << " (" << statusText(status) << ")\n";
}

void writeJsonReport(std::ostream& out, const CheckReport& report) {
    const char* load = loadText(report.load);
    out << "{\"launcher_version\":";
    writeJsonValue(out, report.launcherVersion);
    writeJsonArchitectures(out, "launcher_architectures", report.launcherArchitectures);
    writeJsonField(out, "config", report.config);
    writeJsonField(out, "runtime_dir", report.runtimeDir);
    writeJsonField(out, "library", report.library);
    writeJsonArchitectures(out, "library_architectures", report.libraryArchitectures);
    writeJsonField(out, "library_path_variable", report.libraryPathVariable);
    out << ",\"argv\":";
    if (report.argv) {
        writeJsonArray(out, *report.argv);
    } else {
        out << "null";
    }
    // load may be null; it becomes an empty optional, so the JSON holds null when the launcher
    // never got to loading.
    writeJsonField(out, "load", load ? std::optional<std::string>(load) : std::nullopt);
    // Unlike the text form, the JSON puts errors first; each array keeps the report's order.
    writeJsonFindings(out, "errors", report, Severity::Error);
    writeJsonFindings(out, "warnings", report, Severity::Warning);
    writeJsonFindings(out, "notes", report, Severity::Note);
    // Closes the object and ends its single line.
    out << ",\"status\":" << checkStatus(report) << "}\n";
}
