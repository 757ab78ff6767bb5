#include "testing/servicesim/WebPages.h"

#include "testing/servicesim/ReplyWriter.h"

namespace pv::sim {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsHelp(const std::string& path) {
  return path.find("/help/") != std::string::npos || path.rfind("/help", 0) == 0;
}

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head>\n<body style=\"font-family: sans-serif; max-width: 48em; margin: 2em\">"
         "\n<h1>" + title + "</h1>\n" + body + "</body></html>\n";
}

const char* const kHelpBody =
    "<p>The school's day with Parvisto, from the main window's toolbar and File menu:</p>\n"
    "<h2>Get Absent Students and Get Late Students</h2>\n"
    "<p>Read today's absent or late pupils from the school's MIS into the call list. Each "
    "row gets its parent's contacts and a status: <em>Ready to Call</em>, <em>Ready to "
    "Text</em>, or <em>UNABLE to call</em> with the reason in the status bar when the row "
    "is selected.</p>\n"
    "<h2>Send/Receive</h2>\n"
    "<p>Sends the calls that are ready to the Parvisto service and brings back the results "
    "of the calls sent earlier. Press it again after a few minutes for the results.</p>\n"
    "<h2>Report Wizard and File, Print</h2>\n"
    "<p>The day's activity, the historic activity of a period, persistent absence and the "
    "check of phone numbers, shown in the list and printed or saved as a PDF file.</p>\n"
    "<h2>Text Messages In</h2>\n"
    "<p>Texts from parents that matched no pupil, over the dates chosen; a double-click on "
    "one answers it.</p>\n"
    "<h2>Letters</h2>\n"
    "<p>Letters to the parents of the selected pupils, made from the school's templates.</p>\n"
    "<p>The status bar says after each command where the day stands and what to do next.</p>\n";

}  // namespace

bool WebPage(const std::string& path, std::string* html) {
  if (IsHelp(path) || EndsWith(path, "User-Guide.pdf")) {
    // The page says what it stands for, in words: the path alone read as a stray line.
    *html = Page("Parvisto help",
                 kHelpBody + std::string("<p><small>The demo's service shows this help in "
                                         "place of the page asked for (") +
                     ReplyWriter::Escape(path) + ").</small></p>\n");
    return true;
  }
  const bool page = EndsWith(path, ".cfm") || EndsWith(path, ".php") ||
                    EndsWith(path, ".htm") || EndsWith(path, ".html") ||
                    EndsWith(path, "/");
  if (!page) return false;
  *html = Page("Parvisto", "<p>This is the service simulator's page for " +
                               ReplyWriter::Escape(path) +
                               ": the demo and the tests reach no outside host.</p>\n");
  return true;
}

bool RemoteSupportDownload(const std::string& path, std::string* body) {
  if (path != "/download/TeamViewerQS_en.exe") return false;
  *body = "This file stands in for the remote-assistance program in the Parvisto demo and "
          "tests; it is plain text and runs nothing.\r\n";
  return true;
}

}  // namespace pv::sim
