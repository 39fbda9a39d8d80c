// SPDX-License-Identifier: MIT
// A private $XDG_RUNTIME_DIR for one test: a fresh directory of mode 0700,
// set in the environment while the object lives, then removed with all it
// holds.
#pragma once

#ifndef _WIN32

#  include <gtest/gtest.h>

#  include <cstdlib>
#  include <filesystem>
#  include <optional>
#  include <string>

namespace trace_test {

class runtime_dir {
public:
    runtime_dir()
    {
        if (const char *old = std::getenv("XDG_RUNTIME_DIR"))
            saved_ = old;
        std::string tmpl = (std::filesystem::temp_directory_path() / "valdrin-trace-test.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~runtime_dir()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
        if (saved_)
            setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    runtime_dir(const runtime_dir &) = delete;
    runtime_dir &operator=(const runtime_dir &) = delete;

    const std::string &path() const { return path_; }
    std::string trace_dir() const { return path_ + "/valdrin-trace"; }
    std::string socket() const { return trace_dir() + "/TMainFrame-TRACE Window.sock"; }

private:
    std::string path_;
    std::optional<std::string> saved_;
};

} // namespace trace_test

#endif
