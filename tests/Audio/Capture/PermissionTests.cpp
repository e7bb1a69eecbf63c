/*
 * Checks the permission values, the error that carries one, and two sources of audio permissions:
 * the Linux system one and the fake. The fake's tests run as a sequence: a prepared answer is set,
 * a request consumes it, and the state read afterwards must match what the request returned.
 */
#include "Audio/Capture/Permission.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Testing/FakeAudioPermissions.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tamsel {
namespace {

TEST(PermissionTest, RawValuesRoundTripAndAreCaseSensitive) {
    for (const Permission permission :
         {Permission::microphone, Permission::systemAudio, Permission::accessibility})
        EXPECT_EQ(Permission::fromRawValue(permission.rawValue()), permission);
    // The stored spelling is pinned literally, so renaming the raw value fails here even though
    // the round trip would still pass.
    EXPECT_EQ(Permission(Permission::systemAudio).rawValue(), "systemAudio");
    EXPECT_EQ(Permission::fromRawValue("Microphone"), std::nullopt);
    EXPECT_EQ(Permission::fromRawValue(""), std::nullopt);
    // Inserting the same value twice leaves one entry, which holds only if hashing and equality
    // agree.
    const std::unordered_set<Permission> set{Permission::microphone, Permission::microphone,
                                             Permission::accessibility};
    EXPECT_EQ(set.size(), 2u);
}

TEST(PermissionTest, PermissionRequiredCarriesItsPermission) {
    try {
        // Caught through the base class by reference, so the permission survives and the cast
        // below can reach it. An exception of another type would escape and fail the test.
        throw PermissionRequired(Permission::systemAudio);
    } catch (const platform::Error& error) {
        const auto* required = dynamic_cast<const PermissionRequired*>(&error);
        ASSERT_NE(required, nullptr);
        EXPECT_EQ(required->permission(), Permission::systemAudio);
    }
}

TEST(AudioPermissionsTest, LinuxGrantsEverything) {
    const auto permissions = platform::Permissions::system();
    EXPECT_EQ(permissions->microphoneAuthorization(), platform::CaptureAuthorization::authorized);
    EXPECT_TRUE(permissions->requestMicrophoneAccess());
    EXPECT_TRUE(permissions->screenCaptureAccess());
    EXPECT_TRUE(permissions->requestScreenCaptureAccess());
}

// A request overwrites the state set earlier: notDetermined with the answer false becomes denied.
TEST(AudioPermissionsTest, FakeRecordsTheAnswerToARequest) {
    platform::FakeAudioPermissions fake;
    fake.setMicrophoneAuthorization(platform::CaptureAuthorization::notDetermined);
    fake.setMicrophoneAnswer(false);
    EXPECT_FALSE(fake.requestMicrophoneAccess());
    EXPECT_EQ(fake.microphoneAuthorization(), platform::CaptureAuthorization::denied);

    // The handler wins over the false answer set before, and the earlier denial does not block a
    // second request.
    fake.setMicrophoneRequestHandler([] { return true; });
    EXPECT_TRUE(fake.requestMicrophoneAccess());
    EXPECT_EQ(fake.microphoneAuthorization(), platform::CaptureAuthorization::authorized);
    // Both requests count, whether a stored answer or the handler decided them.
    EXPECT_EQ(fake.microphoneRequests(), 2);

    fake.setScreenCaptureAccess(false);
    fake.setScreenCaptureAnswer(false);
    EXPECT_FALSE(fake.requestScreenCaptureAccess());
    EXPECT_FALSE(fake.screenCaptureAccess());
    fake.setScreenCaptureAnswer(true);
    EXPECT_TRUE(fake.requestScreenCaptureAccess());
    EXPECT_TRUE(fake.screenCaptureAccess());
    EXPECT_EQ(fake.screenCaptureRequests(), 2);
}

} // namespace
} // namespace tamsel
