#include <windows.h>

#include <utility>

#include "platform/process.hpp"
#include "platform/windows_error.hpp"

namespace tavro::platform {
namespace {

using Clock = std::chrono::steady_clock;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  HANDLE get() const { return handle_; }
  HANDLE* put() {
    reset();
    return &handle_;
  }
  bool open() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

std::unexpected<ProcessFailure> start_failure(DWORD error) {
  return std::unexpected(ProcessFailure{ProcessFailure::Kind::not_started, windows_error_text(error)});
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// Quotes one argument so that the child's C runtime splits the command line
// back into exactly this argument: no shell ever reads it.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Moves what a pipe holds now into `into`, at most up to `max_output` in
// all; false once the writer has gone or the bound is passed (`too_much`).
bool drain(Handle& pipe, std::string& into, bool& read_any, std::size_t max_output, bool& too_much) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) {
    pipe.reset();
    return false;
  }
  while (available > 0) {
    char buffer[1 << 16];
    DWORD got = 0;
    if (!ReadFile(pipe.get(), buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr)) {
      pipe.reset();
      return false;
    }
    if (!append_bounded(into, std::string_view(buffer, got), max_output)) {
      too_much = true;
      return false;
    }
    available -= got;
    read_any = true;
  }
  return true;
}

}  // namespace

std::expected<ProcessOutput, ProcessFailure> run_process(const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         std::chrono::milliseconds limit, std::size_t max_output) {
  if (auto refused = refuse_nul(program, args); !refused) return std::unexpected(refused.error());
  std::wstring line;
  append_quoted(line, widen(program));
  for (const auto& arg : args) append_quoted(line, widen(arg));

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle out_read, out_write, err_read, err_write;
  if (!CreatePipe(out_read.put(), out_write.put(), &inheritable, 0) ||
      !CreatePipe(err_read.put(), err_write.put(), &inheritable, 0)) {
    return start_failure(GetLastError());
  }
  SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
  Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input.open()) return start_failure(GetLastError());

  // Only these three handles reach the child, so runs started at the same
  // time from other threads never hold each other's pipes open.
  HANDLE inherited[] = {input.get(), out_write.get(), err_write.get()};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return start_failure(GetLastError());
  struct AttributeList {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~AttributeList() { DeleteProcThreadAttributeList(list); }
  } attribute_list{attributes};
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr,
                            nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = attributes;

  // The child starts suspended inside a job of its own, so that on expiry
  // everything it started is ended with it.
  Handle job(CreateJobObjectW(nullptr, nullptr));
  PROCESS_INFORMATION info{};
  const auto deadline = Clock::now() + limit;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                      nullptr, nullptr, &startup.StartupInfo, &info)) {
    return start_failure(GetLastError());
  }
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  if (job.open()) AssignProcessToJobObject(job.get(), process.get());
  ResumeThread(thread.get());
  input.reset();
  out_write.reset();
  err_write.reset();

  ProcessOutput output;
  bool running = true;
  // As on Linux: a short grace after the child's end for what a helper it
  // started still holds open; the helper is left running in the job.
  Clock::time_point ended;
  const auto end_child = [&] {
    if (job.open()) TerminateJobObject(job.get(), 1);
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
  };
  while (out_read.open() || err_read.open() || running) {
    bool read_any = false;
    bool too_much_out = false, too_much_err = false;
    if (out_read.open()) drain(out_read, output.out, read_any, max_output, too_much_out);
    if (err_read.open()) drain(err_read, output.err, read_any, max_output, too_much_err);
    if (too_much_out || too_much_err) {
      end_child();
      return std::unexpected(too_much_output(too_much_err, max_output));
    }
    if (running && WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
      running = false;
      ended = Clock::now();
    }
    if (!out_read.open() && !err_read.open() && !running) break;
    const auto now = Clock::now();
    if (!running && (now >= ended + kExitGrace || now >= deadline)) break;
    if (now >= deadline) {
      end_child();
      return std::unexpected(
          ProcessFailure{ProcessFailure::Kind::timed_out, "timed out after " + describe_limit(limit)});
    }
    // Anonymous pipes cannot be waited on together with the process.
    if (!read_any) Sleep(5);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  output.status = static_cast<int>(code);
  return output;
}

}  // namespace tavro::platform
