// Another Windows process beside the program: it tries what a second program on the machine
// might do to a file (write it, delete it) and reports the drive type Windows gives a root, so
// that the end-to-end tests under Wine see the program's files from outside it.
//
//   rival_process write FILE       0 written, 3 refused (held by another process), 1 other error
//   rival_process delete FILE      0 deleted, 3 refused, 1 other error
//   rival_process drive-type ROOT  prints GetDriveType's answer for the root ("K:\")
//   rival_process define-drive LETTER TYPE FOLDER
//                                  makes the host's FOLDER Wine's drive LETTER of GetDriveType's
//                                  type TYPE (2 removable, 3 fixed, 4 network, 5 CD, 6 RAM disk),
//                                  or removes the drive with TYPE 1
//   rival_process take-clipboard   prints the clipboard's text and empties it (a message box
//                                  copies its title, text and buttons there on Ctrl+C); 1 when
//                                  it holds no text
//
// Each answer is one line on standard output, with Windows' error number when it failed.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <shellapi.h>
#include <vector>
#include <winioctl.h>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kRefused = 3;

// Refused because another process holds the file, as opposed to a missing file or folder.
int refusalOrFailure(const char* what, DWORD error) {
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                      error == ERROR_LOCK_VIOLATION;
    std::printf("%s %s %lu\n", what, held ? "refused" : "failed",
                static_cast<unsigned long>(error));
    return held ? kRefused : kFailed;
}

int writeFile(const wchar_t* path) {
    // Sharing everything: only the holder's own share mode can stop this open.
    const HANDLE h =
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return refusalOrFailure("write", GetLastError());
    static const char kByte[] = "x";
    DWORD written = 0;
    const bool ok = WriteFile(h, kByte, 1, &written, nullptr) != 0 && written == 1;
    const DWORD error = GetLastError();
    CloseHandle(h);
    if (!ok) return refusalOrFailure("write", error);
    std::printf("write done\n");
    return kDone;
}

int deleteFile(const wchar_t* path) {
    if (!DeleteFileW(path)) return refusalOrFailure("delete", GetLastError());
    std::printf("delete done\n");
    return kDone;
}

int driveType(const wchar_t* root) {
    std::printf("drive-type %u\n", GetDriveTypeW(root));
    return kDone;
}

// Wine's own request to its mount manager, as its configuration tool makes drives: the drive
// gets its type at once, which the registry's Drives key gives only at Wine's next start.
struct WineUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
constexpr DWORD kDefineUnixDrive =
    CTL_CODE(static_cast<DWORD>('m'), 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

int defineDrive(const wchar_t* letter, const wchar_t* type, const wchar_t* folder) {
    if (std::wcslen(letter) != 1 || std::iswalpha(letter[0]) == 0) return kUsage;
    const int folderBytes =
        WideCharToMultiByte(CP_UTF8, 0, folder, -1, nullptr, 0, nullptr, nullptr);
    if (folderBytes <= 0) return kUsage;
    // The request, then the host's folder as a null-terminated UTF-8 string.
    std::vector<char> request(sizeof(WineUnixDrive) + static_cast<size_t>(folderBytes));
    WineUnixDrive drive{};
    drive.size = static_cast<ULONG>(request.size());
    drive.type = static_cast<ULONG>(std::wcstoul(type, nullptr, 10));
    drive.letter = letter[0];
    drive.mountPointOffset = sizeof(WineUnixDrive);
    std::memcpy(request.data(), &drive, sizeof drive);
    WideCharToMultiByte(CP_UTF8, 0, folder, -1, request.data() + sizeof drive, folderBytes, nullptr,
                        nullptr);
    const HANDLE manager =
        CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) return refusalOrFailure("define-drive", GetLastError());
    DWORD returned = 0;
    const bool ok =
        DeviceIoControl(manager, kDefineUnixDrive, request.data(),
                        static_cast<DWORD>(request.size()), nullptr, 0, &returned, nullptr) != 0;
    const DWORD error = GetLastError();
    CloseHandle(manager);
    if (!ok) {
        std::printf("define-drive failed %lu\n", static_cast<unsigned long>(error));
        return kFailed;
    }
    std::printf("define-drive done\n");
    return kDone;
}

int takeClipboard() {
    if (!OpenClipboard(nullptr)) return refusalOrFailure("clipboard", GetLastError());
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (text == nullptr) {
        CloseClipboard();
        std::printf("clipboard empty\n");
        return kFailed;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> utf8(static_cast<size_t>(bytes > 0 ? bytes : 1));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    GlobalUnlock(data);
    // Emptied, so that the next box's copy is told from this one's.
    EmptyClipboard();
    CloseClipboard();
    std::fwrite(utf8.data(), 1, std::strlen(utf8.data()), stdout);
    return kDone;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int code = kUsage;
    if (argv != nullptr && argc == 3) {
        if (std::wcscmp(argv[1], L"write") == 0)
            code = writeFile(argv[2]);
        else if (std::wcscmp(argv[1], L"delete") == 0)
            code = deleteFile(argv[2]);
        else if (std::wcscmp(argv[1], L"drive-type") == 0)
            code = driveType(argv[2]);
    } else if (argv != nullptr && argc == 2 && std::wcscmp(argv[1], L"take-clipboard") == 0) {
        code = takeClipboard();
    } else if (argv != nullptr && argc == 5 && std::wcscmp(argv[1], L"define-drive") == 0) {
        code = defineDrive(argv[2], argv[3], argv[4]);
    }
    if (code == kUsage)
        std::fprintf(stderr, "usage: rival_process write|delete FILE | drive-type ROOT | "
                             "define-drive LETTER TYPE FOLDER | take-clipboard\n");
    std::fflush(stdout);
    if (argv != nullptr) LocalFree(argv);
    return code;
}
