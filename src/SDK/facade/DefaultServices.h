#pragma once

// The library's one place of defaults for services whose implementation lives in a higher layer
// than the code that uses them: the catalog source (model uses it, the back-end source is in
// api), the road a session's end takes (session and api end sessions, the login layer and the
// screens above it act on the end), the image downloader's connections (ui_kit uses them, the
// network transport is in api), the model's plain alerts (the model sits below the screens) and
// printing (the screens use it, the system's printers are reached in platform/print). It runs
// once, when the library is loaded; services defined with their implementation make their own
// default on first need (Clock, UserDefaults, DocumentsFolder, LocationProviderFactory,
// APIConfiguration, the screens' services).
namespace DefaultServices {

// Installs the defaults above; installing them again replaces them with new ones.
void install();

} // namespace DefaultServices
