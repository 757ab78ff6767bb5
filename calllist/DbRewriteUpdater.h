// Runs the updates of the detail-rewrite rules on the local database.
#pragma once

#include <functional>
#include <string>

#include "calllist/DetailRewriteRules.h"

class OdbcSession;

namespace calllist {

class DbRewriteUpdater : public RewriteUpdater {
 public:
  // Updates of CurrentDay touch only the rows of schoolId; log receives the driver's
  // text when a statement fails.
  DbRewriteUpdater(OdbcSession& session, int schoolId,
                   std::function<void(const std::string&)> log = nullptr);

  // The values are cleaned as every value of a program statement is (the rows were
  // written that way), then bound to the statement's markers.
  bool RunUpdate(const RewriteStatement& statement) override;

 private:
  OdbcSession& session_;
  int schoolId_;
  std::function<void(const std::string&)> log_;
};

}  // namespace calllist
