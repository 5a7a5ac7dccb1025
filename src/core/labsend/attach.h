#pragma once
// The lab's sender for one run: it follows the run controller's events and reports them to the
// teacher's receiver beside the run, keeping what it could not deliver in the outbox.

#include <memory>

namespace izpit {
class Platform;
class RunController;
} // namespace izpit

namespace izpit::lab {

class LabSession {
  public:
    virtual ~LabSession() = default;
    // The program is about to end: a connected sender may take up to a moment to hand over what
    // is still unacknowledged; an unconnected one returns at once. Nothing is lost either way.
    virtual void finish() = 0;
};

// Starts the sender when the run's TEST folder holds a lab file, nothing otherwise. May be
// called before or after the run has begun: a run already under way is reported as it stands.
// The run must have been loaded (RunController::load) and must outlive the session.
std::unique_ptr<LabSession> attachLab(RunController& run, Platform& platform);

} // namespace izpit::lab

// The same, for a program that loads the sender as a module only when a lab file is there.
#if defined(_WIN32)
#define IZPIT_LAB_EXPORT __declspec(dllexport)
#else
#define IZPIT_LAB_EXPORT __attribute__((visibility("default")))
#endif
extern "C" {
// NOLINTNEXTLINE(readability-identifier-naming): the name QLibrary resolves
IZPIT_LAB_EXPORT izpit::lab::LabSession* izpit_lab_attach(izpit::RunController* run,
                                                          izpit::Platform* platform);
}
