// What a backend implements: platform.h's calls, under names of their own,
// so that every call of either backend passes through boundary.cpp, where a
// recording of the run (record.h) sees them alike. Nothing above platform/
// includes this header.
#pragma once

#include "platform/platform.h"

namespace platform::backend {

Read copyAttribute(const Element& element, const std::string& name);
int performAction(const Element& element, const std::string& action);
Element createApplication(std::int32_t pid);
int setMessagingTimeout(const Element& element, float seconds);
bool same(const Element& a, const Element& b);
std::size_t hash(const Element& element);
Names attributeNames(const Element& element);
Names actionNames(const Element& element);
bool isTrusted(bool prompt);
std::vector<Application> runningApplications();
std::optional<std::string> bundleIdentifier(const Application& app);
std::int32_t processIdentifier(const Application& app);
bool activate(const Application& app, unsigned options);
bool postKey(std::int32_t pid, std::uint16_t code, bool down, std::optional<std::uint64_t> flags);
std::string systemVersion();
std::optional<std::string> bundleVersion(const Application& app);
bool mayPostEvents();
std::optional<std::string> frontmostBundle();
std::int64_t now();
void sleep(std::int64_t microseconds);

}  // namespace platform::backend
