#include "labsend/attach.h"

#include "labfile/lab_file.h"
#include "labsend/sender.h"
#include "run/run_controller.h"

#include <cstdio>

namespace izpit::lab {

std::unique_ptr<LabSession> attachLab(RunController& run, Platform& platform) {
    const QString folder = run.testFolder();
    if (folder.isEmpty()) return nullptr;
    const QString path = platform.findFile(folder, QString::fromUtf16(kLabFileName));
    if (!platform.fileExists(path)) return nullptr;
    const std::optional<QByteArray> bytes = platform.readFileExclusive(path);
    if (!bytes) return nullptr;
    const LabFileRead lab = parseLabFile(*bytes, path);
    if (!lab.lab) {
        // The run goes on as without a lab; the student is not the one to be told. Whoever
        // started the program from a terminal, or its log, reads why.
        const QByteArray line = lab.error.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
        return nullptr;
    }
    return std::make_unique<LabSender>(run, platform, *lab.lab);
}

} // namespace izpit::lab

izpit::lab::LabSession* izpit_lab_attach(izpit::RunController* run, izpit::Platform* platform) {
    if (!run || !platform) return nullptr;
    return izpit::lab::attachLab(*run, *platform).release();
}
