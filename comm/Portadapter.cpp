#include "comm/Portadapter.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "comm/Portlist.h"

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute file, without its line end; empty when
// the file is missing or unreadable.
std::string Attribute(const fs::path& folder, const char* name) {
  std::ifstream in(folder / name);
  std::string value;
  if (!in || !std::getline(in, value)) return {};
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' '))
    value.pop_back();
  return value;
}

// A whole number of 0 to 9999 that is all of the text; -1 otherwise.
int SmallNumber(const std::string& text) {
  if (text.empty() || text.size() > 4) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

TPortAdapter DescribePortAdapter(const std::string& devicePath, const std::string& sysfsRoot) {
  TPortAdapter adapter;
  adapter.DevicePath = devicePath;
  if (devicePath.empty()) return adapter;
#ifdef _WIN32
  adapter.SystemDevice = SystemDeviceOf(devicePath);
  adapter.Present = !adapter.SystemDevice.empty();
  return adapter;
#endif
  std::error_code error;
  const fs::path node = fs::canonical(devicePath, error);
  if (!error) {
    adapter.DevicePath = node.string();
    adapter.Present = true;
  }
  const std::string name = fs::path(adapter.DevicePath).filename().string();
  if (name.empty()) return adapter;
  const fs::path root = fs::path(sysfsRoot);

  // The FTDI driver keeps the adapter's latency timer with the USB serial
  // port; other drivers have no such file.
  const fs::path latency = root / "bus" / "usb-serial" / "devices" / name / "latency_timer";
  if (IsFile(latency)) {
    adapter.LatencyTimerPath = latency.string();
    adapter.LatencyTimerMs = SmallNumber(Attribute(latency.parent_path(), "latency_timer"));
  }

  // /sys/class/tty/<name>/device links to the port's device; USB adapters
  // sit below their USB device, the folder with idVendor and idProduct.
  const fs::path device = fs::canonical(root / "class" / "tty" / name / "device", error);
  if (error) return adapter;
  adapter.SysfsPath = device.string();
  const fs::path driver = fs::canonical(device / "driver", error);
  if (!error) adapter.Driver = driver.filename().string();
  const fs::path top = fs::canonical(root, error);
  for (fs::path folder = device; !folder.empty() && folder != top && folder != folder.root_path();
       folder = folder.parent_path()) {
    if (IsFile(folder / "idVendor") && IsFile(folder / "idProduct")) {
      adapter.Usb = true;
      adapter.UsbPath = folder.string();
      adapter.Product = Attribute(folder, "product");
      adapter.Manufacturer = Attribute(folder, "manufacturer");
      adapter.SerialNumber = Attribute(folder, "serial");
      adapter.VendorId = Attribute(folder, "idVendor");
      adapter.ProductId = Attribute(folder, "idProduct");
      break;
    }
  }
  return adapter;
}

std::string LatencyTimerHint(const TPortAdapter& adapter) {
  if (adapter.LatencyTimerMs <= BestLatencyTimerMs) return {};
  return "the adapter holds each answer up to " + std::to_string(adapter.LatencyTimerMs) +
         " ms, which slows a download: install the package's udev rule and plug the adapter in again, "
         "or as root: echo " + std::to_string(BestLatencyTimerMs) + " > " + adapter.LatencyTimerPath;
}

std::string PortAdapterText(const TPortAdapter& adapter) {
  std::string text = adapter.DevicePath.empty() ? std::string("No device path") : adapter.DevicePath;
  if (!adapter.DevicePath.empty() && !adapter.Present) return text + "\nNot present";
  if (!adapter.SystemDevice.empty()) return text + "\n" + adapter.SystemDevice;
  if (adapter.Usb) {
    std::string product = adapter.Product.empty() ? std::string("USB adapter") : adapter.Product;
    if (!adapter.Manufacturer.empty()) product += " (" + adapter.Manufacturer + ")";
    text += "\n" + product;
    text += "\nSerial number: " + (adapter.SerialNumber.empty() ? std::string("none") : adapter.SerialNumber);
    text += "\n" + adapter.UsbPath;
  } else if (!adapter.SysfsPath.empty()) {
    text += "\nNot a USB adapter\n" + adapter.SysfsPath;
  } else if (!adapter.DevicePath.empty()) {
    text += "\nNo adapter information in sysfs";
  }
  return text;
}
