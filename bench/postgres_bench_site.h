// The PostgreSQL server a benchmark family measures on: the one `--conninfo` names, else a
// throw-away one started with scripts/pg-test-server.sh (flushing commits to disk), and a schema
// of the run's own on it, dropped at the end. Benchmarks only; it touches no file of a site.
#pragma once

#include <libpq-fe.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_registry.h"
#include "platform/system/temp_dir.h"

namespace shiplog::bench {

// A throw-away server (scripts/pg-test-server.sh, durable) and a schema of the run's own.
// `family` heads the lines it prints to stderr.
class PostgresBenchSite {
 public:
  explicit PostgresBenchSite(const char* family = "recman") : family_(family) {
    std::string base = Options().Conninfo;
    if (base.empty()) {
      state_ = std::make_unique<sys::TempDir>(false, "shiplog-bench-pg");
      if (state_->path().empty() || !Script("start")) return;
      std::FILE* f = std::fopen((state_->path() + "/conninfo").c_str(), "r");
      char line[1024] = {0};
      if (f != nullptr) {
        if (std::fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
        std::fclose(f);
      }
      base = line;
      while (!base.empty() && (base.back() == '\n' || base.back() == '\r')) base.pop_back();
      if (base.empty()) return;
    }
    admin_ = PQconnectdb(base.c_str());
    if (PQstatus(admin_) != CONNECTION_OK) {
      std::fprintf(stderr, "%s: %s", family_, PQerrorMessage(admin_));
      return;
    }
    PQsetNoticeProcessor(admin_, [](void*, const char*) {}, nullptr);
    schema_ = "shiplog_bench_" + std::to_string(getpid());
    if (!Sql(admin_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_, family_)) {
      schema_.clear();
      return;
    }
    conninfo_ = base + " options=-csearch_path=" + schema_;
  }
  ~PostgresBenchSite() {
    if (!schema_.empty()) Sql(admin_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE", family_);
    PQfinish(admin_);
    if (state_ && !state_->path().empty()) Script("stop");
  }
  const std::string& conninfo() const { return conninfo_; }

  static bool Sql(PGconn* c, const std::string& sql, const char* family = "recman") {
    PGresult* r = PQexec(c, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) std::fprintf(stderr, "%s: %s", family, PQerrorMessage(c));
    PQclear(r);
    return ok;
  }

 private:
  bool Script(const char* action) {
    std::string script = std::string(SHIPLOG_SOURCE_DIR) + "/scripts/pg-test-server.sh";
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      setenv("SHIPLOG_PG_DURABLE", "1", 1);
      execl(script.c_str(), script.c_str(), action, state_->path().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  const char* family_;
  std::unique_ptr<sys::TempDir> state_;
  PGconn* admin_ = nullptr;
  std::string schema_, conninfo_;
};

}  // namespace shiplog::bench
