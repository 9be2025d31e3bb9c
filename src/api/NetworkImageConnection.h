#pragma once

#include "platform/core/ImageConnection.h"

// The image downloader's connections over the back-end client's main-thread network manager and
// transport settings (NetworkManagerFactory::configurePicture): TLS verified with the configured
// CAs, HTTP/1.1, the client's time-out, redirects followed from https to https only, up to
// NetworkManagerFactory::kPictureRedirects hops. Each hop's answer is told as a response.
class NetworkImageConnectionFactory : public ImageConnectionFactory {
public:
    std::unique_ptr<ImageConnection> connectionWithURL(const QUrl& url,
                                                       ImageConnectionDelegate* delegate) override;
};
