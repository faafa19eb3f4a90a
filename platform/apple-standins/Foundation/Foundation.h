// Stand-in for the part of Foundation and the Objective-C runtime that this
// project uses, for the syntax and type check on Linux. Written from Apple's
// documentation (developer.apple.com/documentation/foundation and /objectivec)
// with the documented signatures; it declares only.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <sys/types.h>

// BOOL as on x86-64 (signed char; bool on arm64): the stricter of the two.
typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
// nil (objc.h: nullptr in C++).
#define nil nullptr
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double CGFloat;

// NSObject: alloc, class, init, isKindOfClass:, and
// performSelector:withObject:afterDelay: (NSRunLoop).
__attribute__((objc_root_class))
@interface NSObject
+ (instancetype)alloc;
+ (Class)class;
- (instancetype)init;
- (BOOL)isKindOfClass:(Class)aClass;
- (void)performSelector:(SEL)aSelector withObject:(id)anArgument afterDelay:(double)delay;
@end

// unichar; NSString: stringWithFormat:, stringWithCharacters:length:, UTF8String,
// isEqualToString:, stringByAppendingString:.
typedef unsigned short unichar;
@interface NSString : NSObject
+ (instancetype)stringWithFormat:(NSString*)format, ... __attribute__((format(__NSString__, 1, 2)));
+ (instancetype)stringWithCharacters:(const unichar*)characters length:(NSUInteger)length;
@property(readonly) const char* UTF8String;
- (BOOL)isEqualToString:(NSString*)aString;
- (NSString*)stringByAppendingString:(NSString*)aString;
@end

// NSFastEnumeration and its state, behind for...in.
typedef struct {
  unsigned long state;
  __unsafe_unretained id* itemsPtr;
  unsigned long* mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(__unsafe_unretained id[])buffer
                                    count:(NSUInteger)len;
@end

// NSArray: arrayWithObjects:count: (behind the @[...] literal).
@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
+ (instancetype)arrayWithObjects:(const ObjectType[])objects count:(NSUInteger)cnt;
@end

// NSNotification, passed to the application delegate.
@interface NSNotification : NSObject
@end

// NSOperatingSystemVersion; NSProcessInfo: processInfo, operatingSystemVersion.
typedef struct {
  NSInteger majorVersion;
  NSInteger minorVersion;
  NSInteger patchVersion;
} NSOperatingSystemVersion;
@interface NSProcessInfo : NSObject
@property(class, readonly, strong) NSProcessInfo* processInfo;
@property(readonly) NSOperatingSystemVersion operatingSystemVersion;
@end

// NSURL, as a bundle's location.
@interface NSURL : NSObject
@end

// NSBundle: bundleWithURL:, objectForInfoDictionaryKey:.
@interface NSBundle : NSObject
+ (instancetype)bundleWithURL:(NSURL*)url;
- (id)objectForInfoDictionaryKey:(NSString*)key;
@end

// CFBridgingRetain.
extern "C" CFTypeRef CFBridgingRetain(id X);
