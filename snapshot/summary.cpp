/*
 * Builds one line of text from a finished capture and, when there was one, its watch. The target
 * and the bounds come first, then each cut or failure as a clause. Clauses bring their own leading
 * "; " and are empty when there is nothing to tell, so they can be joined without checks. The
 * helpers that take a watching flag serve both phases, choosing the wording and the counts by it.
 */
#include "snapshot/summary.h"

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

std::string watchText(const Capture& c, const Graph& g, const Watch& w, std::size_t captured) {
  // The subtraction is unsigned, so captured must be the value of g.read from before the watch: 2
  // captured and 5 read in the end give "3 elements more".
  return "; watched " + tenths(w.watched) + " s" + (c.cuts.watch.stop == Stop::interrupted ? " (interrupted)" : "") +
         ": " + std::to_string(w.opened) + " opens and " + std::to_string(w.closed) + " closes of windows, " +
         (w.reordered > 0 ? std::to_string(w.reordered) + " reordered (each written as a close and an open), " : "") +
         std::to_string(g.read - captured) + " elements more" + bounded(c, g, true) + ended(c, true);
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
  // The watch's own cuts come last, after its times and counts, so they aren't taken for those of
  // the first capture.
  if (watched != nullptr) text += watchText(c, g, *watched, captured);
  return text;
}

}  // namespace snapshot
