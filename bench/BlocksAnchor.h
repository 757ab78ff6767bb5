// The blocked and added numbers' upload done straight on an anchor backend (AnchorDb.h)
// and bare libcurl: each list read by the program's own query, written as the recordset
// document the service reads, its letters beyond ASCII as character references in the
// code page, form-encoded and posted over the poster's one connection.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/AnchorDb.h"
#include "bench/BareCurlLoop.h"
#include "platform/AdoXmlWriter.h"
#include "platform/TextCodec.h"
#include "server/BlockUpload.h"
#include "testing/servicesim/SimProcess.h"

namespace bench {

struct BlocksCounts {
  int rows = 0;        // the rows of both lists
  int posts = 0;       // the lists posted
  int sameBodies = 0;  // bodies byte for byte as the program's
};

// `queries`: the program's two queries; `program`: its two requests, whose paths are
// posted to and whose bodies the built ones are set against (outside the work).
template <typename Db>
BlocksCounts PostBlocks(BarePoster& poster, Db& db, const std::vector<std::string>& queries,
                        const std::vector<pv::testing::SimProcess::Request>& program) {
  BlocksCounts counts;
  for (size_t i = 0; i < queries.size() && i < program.size(); ++i) {
    std::vector<AdoXmlColumn> columns;
    std::vector<AdoXmlRow> rows;
    {
      auto read = db.Prepare(queries[i]);
      ReadRecordset(*read, &columns, &rows);
    }
    counts.rows += static_cast<int>(rows.size());
    pv::testing::SimProcess::Request request = program[i];
    request.body = "xmlMsg=" + CBlockUpload::URLEncode(pv::Utf8ToCp1252(
                                   pv::XmlCharRefs(AdoXmlWriter::Write(columns, rows))));
    if (request.body == program[i].body) {
      ++counts.sameBodies;
    } else if (const char* keep = std::getenv("PV_BENCH_KEEP_BODIES")) {
      std::ofstream(std::string(keep) + ".blocks.program") << program[i].body;
      std::ofstream(std::string(keep) + ".blocks.anchor") << request.body;
    }
    poster.Post(request);
    ++counts.posts;
  }
  return counts;
}

}  // namespace bench
