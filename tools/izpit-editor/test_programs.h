#pragma once
// The programs made from a test: packed into a file the teacher names, or into a temporary
// folder for the preview, where the program starts in training settings at the question the
// teacher is looking at.

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace izpit {

struct TestSource;

// The izpit a program is made from: installed beside the editor, else in its folder, else the
// one of the build folder.
QString baseProgram();

// A preview: the source written into a temporary folder, packed, with a configuration for
// training, started at question k (1-based). The folder lives as long as the object.
class Preview {
  public:
    // false with *message when the program could not be made or started.
    bool start(const TestSource& source, int question, QString* message);
    qint64 pid() const { return pid_; }
    QString folder() const { return dir_ ? dir_->path() : QString(); }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    qint64 pid_ = 0;
};

} // namespace izpit
