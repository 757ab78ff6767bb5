// Letters files printed by a word processor nobody here wrote, and the pages it made of
// them read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/controls/PdfReader.h"

namespace letters {

// One run of the word processor over the files, with a profile of its own in `dir`, which
// then holds the PDFs (pdf::PdfOf), with `blankPages` the blank pages it puts in among
// them as well; false when it is not installed.
inline bool PrintWithOffice(const std::vector<std::string>& files, const std::string& dir,
                            bool blankPages = false) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return false;
  std::filesystem::create_directories(dir);
  std::string command = "cd '" + dir + "' && HOME='" + dir +
                        "' timeout 300 soffice -env:UserInstallation=file://" + dir +
                        "/profile --headless --convert-to " +
                        (blankPages ? "'pdf:writer_pdf_Export:{\"IsSkipEmptyPages\":{\"type\":"
                                      "\"boolean\",\"value\":\"false\"}}'"
                                    : "pdf") +
                        " --outdir '" + dir + "'";
  for (const std::string& file : files) command += " '" + file + "'";
  EXPECT_EQ(0, std::system((command + " >/dev/null 2>&1").c_str()));
  return true;
}

// Each file printed by AbiWord on its own, with a home of its own in `dir`, which then
// holds the PDFs (PdfOf); false when it is not installed.
inline bool PrintWithAbiWord(const std::vector<std::string>& files, const std::string& dir) {
  if (std::system("command -v abiword >/dev/null 2>&1") != 0) return false;
  std::filesystem::create_directories(dir);
  for (const std::string& file : files) {
    const std::string pdf = dir + "/" + std::filesystem::path(file).stem().string() + ".pdf";
    const std::string command = "cd '" + dir + "' && HOME='" + dir +
                                "' timeout 120 abiword --to=pdf -o '" + pdf + "' '" + file +
                                "' >/dev/null 2>&1";
    EXPECT_EQ(0, std::system(command.c_str())) << file;
  }
  return true;
}

// The files copied for a person to look at, into the folder PV_LETTERS_KEEP names.
inline void KeepWhenAsked(const std::vector<std::string>& files) {
  const char* keep = std::getenv("PV_LETTERS_KEEP");
  if (!keep) return;
  std::filesystem::create_directories(keep);
  for (const std::string& file : files)
    std::filesystem::copy_file(file,
                               std::filesystem::path(keep) / std::filesystem::path(file).filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

inline std::string PdfOf(const std::string& file, const std::string& dir) {
  return dir + "/" + std::filesystem::path(file).stem().string() + ".pdf";
}

// The printed letters of the pupils named by `surnames`, one after the other, each with
// the pages `pages` (shapes as pdf::PageShapes gives them; with `countOnly` only as many):
// no page names another pupil, each letter's first page (and with `slip` its last) names
// its own, and with `numbered` each page number counts the letter's pages from 1 and a
// total ("Page 2 of 3") is the letter's number of pages.
inline void ExpectLetterPages(const std::string& pdfFile, const std::vector<std::string>& pages,
                              const std::vector<std::string>& surnames, bool numbered, bool slip,
                              bool countOnly = false) {
  std::vector<std::string> expected;
  for (size_t letter = 0; letter < surnames.size(); ++letter)
    expected.insert(expected.end(), pages.begin(), pages.end());
  std::vector<std::string> shapes = pdf::PageShapes(pdfFile);
  if (countOnly && shapes.size() == expected.size()) shapes = expected;
  EXPECT_EQ(expected, shapes) << pdfFile;
  if (shapes != expected) return;
  const size_t per = pages.size();
  const std::regex number("Page ([0-9]+)(?: of ([0-9]+))?");
  for (size_t page = 0; page < shapes.size(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1) + " of " + pdfFile);
    const size_t letter = page / per, inLetter = page % per;
    const std::string text = pdf::Text(pdfFile, static_cast<int>(page) + 1);
    for (size_t other = 0; other < surnames.size(); ++other) {
      if (other == letter) continue;
      EXPECT_EQ(std::string::npos, text.find(surnames[other])) << text;
    }
    if (inLetter == 0 || (slip && inLetter + 1 == per)) {
      EXPECT_NE(std::string::npos, text.find(surnames[letter])) << text;
    }
    std::smatch m;
    if (numbered && inLetter == 0) {
      EXPECT_TRUE(std::regex_search(text, m, number)) << text;
    }
    if (numbered && std::regex_search(text, m, number)) {
      EXPECT_EQ(std::to_string(inLetter + 1), m[1].str()) << text;
      if (m[2].matched) {
        EXPECT_EQ(std::to_string(per), m[2].str()) << text;
      }
    }
  }
}

// The letterhead `letterhead` stands on the first page of each letter of `per` pages and on
// no other; a page total ("Page 2 of 3"), where one is shown, is the letter's own.
inline void ExpectLetterheadsAndTotals(const std::string& pdfFile, size_t per,
                                       const std::string& letterhead) {
  const int pages = pdf::Pages(pdfFile);
  const std::regex total("Page [0-9]+ of ([0-9]+)");
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page) + " of " + pdfFile);
    const std::string text = pdf::Text(pdfFile, page);
    const bool first = (static_cast<size_t>(page) - 1) % per == 0;
    if (!letterhead.empty()) {
      EXPECT_EQ(first, text.find(letterhead) != std::string::npos) << text;
    }
    for (auto m = std::sregex_iterator(text.begin(), text.end(), total);
         m != std::sregex_iterator(); ++m)
      EXPECT_EQ(std::to_string(per), (*m)[1].str()) << text;
  }
}

// Each pupil's letter opens with the letterhead `letterhead`: the first page that names the
// pupil shows it, no other page does, and no page names two pupils. For a reader whose
// pages need not match the template's.
inline void ExpectLetterheadOpensEachLetter(const std::string& pdfFile,
                                            const std::vector<std::string>& surnames,
                                            const std::string& letterhead) {
  size_t opened = 0;
  const int pages = pdf::Pages(pdfFile);
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page) + " of " + pdfFile);
    const std::string text = pdf::Text(pdfFile, page);
    size_t named = 0;
    for (const std::string& surname : surnames) named += text.find(surname) != std::string::npos;
    EXPECT_LE(named, 1u) << text;
    const bool opens = opened < surnames.size() && text.find(surnames[opened]) != std::string::npos;
    EXPECT_EQ(opens, text.find(letterhead) != std::string::npos) << text;
    if (opens) ++opened;
  }
  EXPECT_EQ(surnames.size(), opened) << pdfFile;
}

// The order in which `text` (a reader's text of the letters) gives the letterhead ("L") and
// the pupils' surnames (their places in `surnames`), a name said again in a row once:
// "L 0 L 1 L 2" when each letter opens with the letterhead.
inline std::string ReadingOrder(const std::string& text, const std::string& letterhead,
                                const std::vector<std::string>& surnames) {
  std::vector<std::pair<size_t, std::string>> found;
  for (size_t at = text.find(letterhead); at != std::string::npos;
       at = text.find(letterhead, at + 1))
    found.emplace_back(at, "L");
  for (size_t i = 0; i < surnames.size(); ++i)
    for (size_t at = text.find(surnames[i]); at != std::string::npos;
         at = text.find(surnames[i], at + 1))
      found.emplace_back(at, std::to_string(i));
  std::sort(found.begin(), found.end());
  std::string order;
  for (const auto& [at, token] : found) {
    if (!order.empty() && token != "L" &&
        order.compare(order.size() - token.size(), token.size(), token) == 0)
      continue;
    order += (order.empty() ? "" : " ") + token;
  }
  return order;
}

}  // namespace letters
