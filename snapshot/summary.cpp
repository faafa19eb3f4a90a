#include "snapshot/summary.h"

#include "format/redact.h"
#include "platform/decimal.h"

namespace snapshot {

namespace {

std::string elementsText(std::size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); }

std::string seconds(double s) { return platform::shortestDecimal(s) + " s"; }

// What a bound left out of the first capture or of the watch's windows.
std::string bounded(const Capture& c, const Graph& g, bool watching) {
  const Bounds& b = c.bounds;
  const std::string cut = watching ? "; cut while watching: " : "; cut: ";
  std::string text;
  // The third argument of leftOut picks the bound: true counts what depth cut, false what the
  // element bound cut. Both clauses can appear.
  if (const std::size_t n = leftOut(c, g, true, watching); n > 0)
    text += cut + elementsText(n) + " below depth " + std::to_string(b.depth) + " left out, with all they hold";
  if (const std::size_t n = leftOut(c, g, false, watching); n > 0)
    text += cut + elementsText(n) + " past the " + (watching ? "watch's own bound of " : "bound of ") +
            std::to_string(b.elements) + " left out, with all they hold";
  return text;
}

// Why the first capture or the watch stopped before reading all it found.
std::string ended(const Capture& c, bool watching) {
  const Ended& e = watching ? c.cuts.watch : c.cuts.capture;
  std::string why;
  switch (e.stop) {
    case Stop::none:
      return "";
    case Stop::interrupted:
      // The watch says so beside its time.
      if (watching && e.unread == 0) return "";
      why = "interrupted";
      break;
    case Stop::time:
      why = watching ? "the watch ended" : "the bound of " + seconds(c.bounds.within) + " passed";
      break;
    case Stop::full:
      why = "the file reached " + std::to_string(c.bounds.bytes) + " bytes, the most that clapper loads";
      break;
    case Stop::memory:
      why = "out of memory";
      break;
  }
  // Apart from the early returns, the clause is written even when nothing was left unread, as "0
  // elements found but not read left out".
  return std::string(watching ? "; cut while watching: " : "; cut: ") + why + ", " + elementsText(e.unread) +
         " found but not read left out";
}

// What the capture could not read.
std::string unread(const Capture& c, const Graph& g) {
  std::string text;
  std::size_t unlisted = 0;
  // Unasked elements are skipped here because the clause on timeouts counts them already. The
  // graph also holds what the watch read, so these counts span both phases.
  for (const Captured& n : g.nodes)
    unlisted += n.attributesRead && !n.unasked && n.namesError != platform::error::success;
  if (c.cuts.unasked > 0)
    text += "; cut: " + std::to_string(giveUpAfter) + " calls in a row timed out, so " + elementsText(c.cuts.unasked) +
            " found after that were not asked and fail with -25204 in the file";
  if (unlisted > 0)
    text += "; attribute names unreadable for " + elementsText(unlisted) +
            " (the attributes clapper reads fail as the names did)";
  return text;
}

// At most this many bytes of a name the application gave, so that the
// about line keeps within the room that the capture left it.
constexpr std::size_t nameBytes = 32;
constexpr std::size_t metListed = 8;

std::string cut(const std::string& text) {
  if (text.size() <= nameBytes) return text;
  std::size_t end = nameBytes;
  // Not inside a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

std::string metOne(const Graph& g, const Met& m, bool redact) {
  std::string text;
  const int node = find(g, m.element);
  if (node >= 0 && g.nodes[static_cast<size_t>(node)].attributesRead) {
    text = idOf(node);
  } else if (m.role.empty() && m.title.empty()) {
    // The application did not answer when it was met.
    text = "an element not read";
  } else {
    const std::string title = redact ? format::placeholder(m.title) : m.title;
    text = cut(m.role);
    if (!m.subrole.empty()) text.append("/").append(cut(m.subrole));
    text.append(" \"").append(cut(title)).append("\"");
  }
  std::string where;
  if (m.places & inWindows) where += "+AXWindows";
  if (m.places & inChildren) where += "+AXChildren";
  if (m.places & asFocused) where += "+AXFocusedWindow";
  return text + " in " + where.substr(1) + (m.places & inWindows ? "" : " (not in AXWindows)");
}

// The windows that the watch met, each with every attribute of the
// application that listed it: by id where the file holds it, else by what
// it is. Those never in AXWindows come first, as clapper cannot see them.
std::string metText(const Graph& g, const Watch& watched, bool redact) {
  if (watched.met.empty()) return "";
  std::string text = "; windows met while watching:";
  std::size_t listed = 0;
  for (const bool inList : {false, true}) {
    for (const Met& m : watched.met) {
      if (((m.places & inWindows) != 0) != inList || listed == metListed) continue;
      text += std::string(listed++ > 0 ? ", " : " ") + metOne(g, m, redact);
    }
  }
  if (watched.met.size() > listed) text += ", and " + std::to_string(watched.met.size() - listed) + " more";
  return text;
}

std::string watchText(const Capture& c, const Graph& g, const Watch& watched, std::size_t captured, bool redact) {
  return "; watched " + tenths(watched.watched) + " s" +
         (c.cuts.watch.stop == Stop::interrupted ? " (interrupted)" : "") + ": " + std::to_string(watched.opened) +
         " opens and " + std::to_string(watched.closed) + " closes of windows, " +
         (watched.reordered > 0
              ? std::to_string(watched.reordered) + " reordered (each written as a close and an open), "
              : "") +
         std::to_string(g.read - captured) + " elements more" + bounded(c, g, true) + ended(c, true) +
         metText(g, watched, redact);
}

}  // namespace

std::string summary(const Capture& c, const Graph& g, const Options& o, const Listed& target, std::size_t captured,
                    const Watch* watched) {
  const Bounds& b = c.bounds;
  std::string text = std::to_string(captured) + (captured == 1 ? " element of " : " elements of ") +
                     target.bundle.value_or("(no bundle)") + " pid " + std::to_string(target.pid) + " (depth " +
                     std::to_string(b.depth) + ", at most " + std::to_string(b.elements) + ", timeout " +
                     seconds(b.timeout) + ", within " + seconds(b.within) + ")" + bounded(c, g, false) +
                     ended(c, false) + unread(c, g);
  if (o.redact) text += "; redacted";
  if (watched != nullptr) text += watchText(c, g, *watched, captured, o.redact);
  return text;
}

}  // namespace snapshot
