// A PostgreSQL server for the tests, and a schema of its own per test. Tests only.
//
// The server: the one the test run's fixture started (scripts/pg-test-server.sh, its connection
// string in the file SHIPLOG_TEST_PG_STATE names), else one started by this test process with
// the same script on first use and stopped when the process ends. Each TestSchema is a fresh
// schema in it, named after the process and a counter, first on the search_path of every
// connection made with its conninfo(), and dropped with everything in it at the end (with the
// schemas a restore moved a replaced site into, NAME_replaced_...): test processes running side
// by side never see each other's files.
#pragma once

#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/system/temp_dir.h"

namespace shiplog::recman::testing {

class PostgresTestServer {
 public:
  // The server's connection string (database postgres), or empty with `why` set when none
  // could be had.
  static const std::string& Conninfo(std::string* why = nullptr) {
    static PostgresTestServer server;
    if (why != nullptr) *why = server.why_;
    return server.conninfo_;
  }

 private:
  PostgresTestServer() {
    if (const char* state = std::getenv("SHIPLOG_TEST_PG_STATE")) {
      conninfo_ = ReadLine(state);
      if (!conninfo_.empty() && Reachable(conninfo_)) return;
      conninfo_.clear();
    }
    own_ = std::make_unique<sys::TempDir>(false, "shiplog-pgstate");
    if (own_->path().empty() || !RunScript("start", own_->path())) {
      why_ = "scripts/pg-test-server.sh start failed";
      return;
    }
    conninfo_ = ReadLine(own_->path() + "/conninfo");
    if (conninfo_.empty()) why_ = "no PostgreSQL server could be started (is postgresql installed?)";
  }
  ~PostgresTestServer() {
    if (own_ && !own_->path().empty()) RunScript("stop", own_->path());
  }

  static std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
  }

  static bool Reachable(const std::string& conninfo) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    PQfinish(c);
    return ok;
  }

  static bool RunScript(const char* action, const std::string& stateDir) {
    std::string script = std::string(SHIPLOG_SOURCE_DIR) + "/scripts/pg-test-server.sh";
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      execl(script.c_str(), script.c_str(), action, stateDir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string conninfo_;
  std::string why_;
  std::unique_ptr<sys::TempDir> own_;
};

class TestSchema {
 public:
  TestSchema() {
    const std::string& base = PostgresTestServer::Conninfo(&why_);
    if (base.empty()) return;
    static std::atomic<int> counter{0};
    std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    admin_ = PQconnectdb(base.c_str());
    if (PQstatus(admin_) != CONNECTION_OK) {
      why_ = PQerrorMessage(admin_);
      return;
    }
    PQsetNoticeProcessor(admin_, [](void*, const char*) {}, nullptr);
    std::string sql = "DROP SCHEMA IF EXISTS " + name + " CASCADE; CREATE SCHEMA " + name;
    PGresult* r = PQexec(admin_, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) {
      why_ = PQerrorMessage(admin_);
      return;
    }
    name_ = name;
    conninfo_ = base + " options=-csearch_path=" + name;
  }
  ~TestSchema() {
    if (!name_.empty()) {
      std::string sql = "DROP SCHEMA IF EXISTS " + name_ + " CASCADE";
      PQclear(PQexec(admin_, sql.c_str()));
      // A restore with --replace moves a site into a schema named after this one: it goes too.
      PGresult* r = PQexec(admin_, ("SELECT nspname FROM pg_namespace WHERE starts_with(nspname, '" + name_ +
                                    "_replaced_')").c_str());
      for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
        PQclear(PQexec(admin_, ("DROP SCHEMA IF EXISTS \"" + std::string(PQgetvalue(r, i, 0)) + "\" CASCADE").c_str()));
      }
      PQclear(r);
    }
    PQfinish(admin_);
  }
  TestSchema(const TestSchema&) = delete;
  TestSchema& operator=(const TestSchema&) = delete;

  // Empty when there is no server (why() says why).
  const std::string& conninfo() const { return conninfo_; }
  const std::string& why() const { return why_; }
  const std::string& name() const { return name_; }
  PGconn* admin() const { return admin_; }

 private:
  PGconn* admin_ = nullptr;
  std::string name_, conninfo_, why_;
};

}  // namespace shiplog::recman::testing
