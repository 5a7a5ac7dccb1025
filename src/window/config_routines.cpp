// The window's side of the configuration file: the presence check and the read at start-up.

#include "window/test_nach.h"

#include "config/config_file.h"
#include "messages/catalogue.h"

#include <QAction>
#include <QDir>

namespace izpit {

void Test_Nach::Check_Config_File(const QString& path) {
    // The length is tested for presence before it is divided, so a file whose length cannot be had
    // ends in the same message as one with an incomplete last record.
    const auto length = platform.fileLength(path);
    if (ReportFileStatus(path) != 0 || !length || *length % kRecordSize != 0)
        Fatal_Message(kConfigMissing);
}

void Test_Nach::Read_Config(const QString& path) {
    const std::optional<QByteArray> bytes = platform.readFileExclusive(path);
    // The file may have been removed or replaced since the check: what is read must pass it too.
    if ((!bytes && !platform.fileExists(path)) || (bytes && bytes->size() % kRecordSize != 0))
        return Fatal_Message(kConfigMissing);
    // A missing file has already left above, so here the file exists but could not be opened for
    // exclusive reading.
    if (!bytes) {
        showMessage(plainMessage(
            kConfigUnreadable, kMessageTitle,
            QStringLiteral("Конфигурационният файл %1 не може да бъде отворен.\r\n"
                           "Затворете програмата, която го използва, и стартирайте теста отново.")
                .arg(QDir::toNativeSeparators(path)),
            MessageIcon::Stop));
        // The return is needed besides endProgram: the code below dereferences bytes, which is
        // empty here.
        return platform.endProgram();
    }
    const ConfigData data = readConfig(*bytes, st.Test_Code);
    if (data.damage) {
        showMessage(plainMessage(kConfigDamaged, kMessageTitle,
                                 QStringLiteral("Конфигурационният файл %1 е повреден:\r\n%2\r\n"
                                                "Моля, запишете го отново в режим Настройка.")
                                     .arg(QDir::toNativeSeparators(path), *data.damage),
                                 MessageIcon::Stop));
        return platform.endProgram();
    }
    // Nothing is copied into st until the damage check has passed.
    st.Cfg_Values = data.values;
    st.Grade_Limits = data.gradeLimits;
    st.Grade_Names = data.gradeNames;
    st.Grade_Count = data.gradeCount;
    st.Cfg_Error = data.cfgError;
    // Needs st.Question_Count to be set before the configuration is read.
    st.Mandatory_Count = Set_Mandatory_Count(st.Cfg_Values[cfg::MandatoryCount], st.Question_Count);
    if (st.Cfg_Error != 0) return Fatal_Message(st.Cfg_Error);
    raiseStartQuestion(st.Cfg_Values);
    if (st.Cfg_Values[cfg::AllowAppearance] < 1) ui.mnu_cwiat_fint->setEnabled(false);
    // Off a fixed drive ResultKind drops to 0 before the test below, so no result file is started
    // there.
    if (!onFixedDrive()) st.Cfg_Values[cfg::ResultKind] = 0;
    if (st.Cfg_Values[cfg::ResultKind] > 0) Start_Result_File();
}

} // namespace izpit
