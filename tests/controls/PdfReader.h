// Reads a PDF back with poppler-utils: page count, page size, the text of a page and the
// words with their places.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace pdf {

inline std::string Run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

inline std::string Info(const std::string& path, const std::string& key) {
  const std::string out = Run("pdfinfo '" + path + "' 2>/dev/null");
  const std::regex line(key + ":\\s*([^\\n]*)");
  std::smatch m;
  return std::regex_search(out, m, line) ? m[1].str() : std::string();
}

inline int Pages(const std::string& path) { return std::atoi(Info(path, "Pages").c_str()); }

// True when the first page is wider than high.
inline bool Landscape(const std::string& path) {
  double w = 0, h = 0;
  return std::sscanf(Info(path, "Page size").c_str(), "%lf x %lf", &w, &h) == 2 && w > h;
}

// Every page's shape in page order: "A4" or "A4L" (landscape) for A4 paper, else "WxH" in
// whole points; an empty vector when the file cannot be read.
inline std::vector<std::string> PageShapes(const std::string& path) {
  std::vector<std::string> shapes;
  const int pages = Pages(path);
  if (pages <= 0) return shapes;
  const std::string out =
      Run("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + path + "' 2>/dev/null");
  const std::regex line("Page +[0-9]+ size: *([0-9.]+) x ([0-9.]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it) {
    const double w = std::atof((*it)[1].str().c_str()), h = std::atof((*it)[2].str().c_str());
    const auto near = [](double a, double b) { return a > b - 2 && a < b + 2; };
    if (near(w, 595.3) && near(h, 841.9))
      shapes.push_back("A4");
    else if (near(w, 841.9) && near(h, 595.3))
      shapes.push_back("A4L");
    else
      shapes.push_back(std::to_string(static_cast<int>(w + 0.5)) + "x" +
                       std::to_string(static_cast<int>(h + 0.5)));
  }
  return shapes;
}

// The text of one page (1-based) or of all pages (0), laid out as printed.
inline std::string Text(const std::string& path, int page = 0) {
  std::string range =
      page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : std::string();
  return Run("pdftotext -layout" + range + " '" + path + "' - 2>/dev/null");
}

struct Word {
  int page;
  double x, y;
  std::string text;
  double right = 0, bottom = 0;  // xMax, yMax
};

inline std::vector<Word> Words(const std::string& path) {
  const std::string html = Run("pdftotext -bbox '" + path + "' - 2>/dev/null");
  std::vector<Word> words;
  int page = 0;
  const std::regex token(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
      "yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), token);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[0].str() == "<page ") {
      ++page;
      continue;
    }
    words.push_back({page, std::atof(m[1].str().c_str()), std::atof(m[2].str().c_str()), m[5].str(),
                     std::atof(m[3].str().c_str()), std::atof(m[4].str().c_str())});
  }
  return words;
}

// The size in points of every font the text of the file is set in, as poppler's converter
// to XML reports them (one entry per font and size it tells apart).
inline std::vector<double> FontSizes(const std::string& path) {
  const std::string xml = Run("pdftohtml -xml -zoom 1 -i -q -stdout '" + path + "' 2>/dev/null");
  std::vector<double> sizes;
  const std::regex font("<fontspec [^>]*size=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), font); it != std::sregex_iterator();
       ++it)
    sizes.push_back(std::atof((*it)[1].str().c_str()));
  return sizes;
}

// Page `page` drawn in grey levels at `dpi` (72: one pixel a point), a row after row;
// empty when it could not be drawn.
struct GreyPage {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
inline GreyPage Grey(const std::string& path, int page, int dpi = 72) {
  const std::string out = path + "-grey";
  Run("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
      " -l " + std::to_string(page) + " '" + path + "' '" + out + "' 2>/dev/null");
  GreyPage grey;
  FILE* file = std::fopen((out + ".pgm").c_str(), "rb");
  if (!file) return grey;
  int maxValue = 0;
  if (std::fscanf(file, "P5 %d %d %d", &grey.width, &grey.height, &maxValue) == 3 &&
      std::fgetc(file) != EOF && grey.width > 0 && grey.height > 0) {
    grey.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
    if (std::fread(grey.pixels.data(), 1, grey.pixels.size(), file) != grey.pixels.size())
      grey = GreyPage();
  }
  std::fclose(file);
  return grey;
}

// The first word with this text, or one on page 0 when there is none.
inline Word Find(const std::vector<Word>& words, const std::string& text) {
  for (const Word& w : words)
    if (w.text == text) return w;
  return {0, 0, 0, ""};
}

}  // namespace pdf
