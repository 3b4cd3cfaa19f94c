#!/usr/bin/python3
"""The shop page in a real headless Chromium against the real zarnik-service on loopback.

Usage: shop_page_test.py SERVICE_BINARY ARTEFACT_FOLDER
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as DriverService
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

SERVICE, ARTEFACTS = sys.argv[1], sys.argv[2]
PASSWORD = "shop-password-1"
KURTA, SAREE, NO_PHOTO, NO_PRICE, SOLD_OUT = 1000000100, 1000000200, 1000000300, 1000000400, 1000000500


def post(base, path, body, bearer=None):
    request = urllib.request.Request(base + path, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    if bearer:
        request.add_header("Authorization", "Bearer " + bearer)
    try:
        with urllib.request.urlopen(request, timeout=30) as reply:
            return json.loads(reply.read())
    except urllib.error.HTTPError as error:
        return json.loads(error.read())


def put(store, record_id, record, n):
    return {"t": "put", "s": store, "id": record_id, "d": record, "n": n}


class ShopPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.service = subprocess.Popen([SERVICE, "--data", cls.folder.name + "/data", "--port", "0", "--test"],
                                       stdout=subprocess.PIPE, text=True)
        cls.base = re.search(r"listening on (http://\S+)", cls.service.stdout.readline()).group(1)
        options = webdriver.ChromeOptions()
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-proxy-server", "--window-size=412,900", "--lang=en-IN"):
            options.add_argument(flag)
        options.binary_location = "/usr/bin/chromium"
        cls.browser = webdriver.Chrome(service=DriverService("/usr/bin/chromedriver"), options=options)
        cls.browser.set_page_load_timeout(30)
        cls.photo = cls.drawPhoto()

        assert post(cls.base, "/api/setup", {"key": PASSWORD}, PASSWORD)["ok"]
        cls.device = post(cls.base, "/api/connect", {"name": "macOS"}, PASSWORD)["device"]
        ops = [
            put("settings", 0, {"shopName": "Asha <Textiles> & Sons", "storeOn": True}, 1),
            put("products", KURTA, {"name": "Cotton Kurta", "photo": cls.photo}, 2),
            put("variants", 1000000001, {"productId": KURTA, "size": "M", "color": "Blue", "salePrice": 1499.0, "qty": 4.0}, 3),
            put("variants", 1000000002, {"productId": KURTA, "size": "L", "color": "Blue", "salePrice": 1599.0, "qty": 0.0}, 4),
            put("variants", 1000000003, {"productId": KURTA, "size": "XL", "color": "<b>Red</b>", "salePrice": 1649.0, "qty": 2.0}, 5),
            put("products", SAREE, {"name": "Silk Saree <script>alert(1)</script>", "photo": cls.photo}, 6),
            put("variants", 1000000004, {"productId": SAREE, "size": "", "color": "Maroon", "salePrice": 123456.5, "qty": 1.0}, 7),
            put("products", NO_PHOTO, {"name": "Plain Dupatta"}, 8),
            put("variants", 1000000005, {"productId": NO_PHOTO, "size": "", "color": "", "salePrice": 299.0, "qty": 9.0}, 9),
            put("products", NO_PRICE, {"name": "Unpriced Shawl", "photo": cls.photo}, 10),
            put("variants", 1000000006, {"productId": NO_PRICE, "size": "", "color": "", "salePrice": 0.0, "qty": 3.0}, 11),
            put("products", SOLD_OUT, {"name": "Linen Shirt", "photo": cls.photo}, 12),
            put("variants", 1000000007, {"productId": SOLD_OUT, "size": "40", "color": "White", "salePrice": 899.0, "qty": 0.0}, 13),
        ]
        cls.acked = cls.sync(ops)["acked"]

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.service.terminate()
        cls.service.wait(timeout=20)
        cls.folder.cleanup()

    @classmethod
    def sync(cls, ops, since=0):
        return post(cls.base, "/api/sync", {"device": cls.device, "since": since, "ops": ops}, PASSWORD)

    @classmethod
    def drawPhoto(cls):
        """A product photo made as a phone would: a JPEG drawn in the browser itself."""
        cls.browser.get("about:blank")
        return cls.browser.execute_script("""
            const canvas = document.createElement('canvas');
            canvas.width = canvas.height = 320;
            const g = canvas.getContext('2d');
            const shade = g.createLinearGradient(0, 0, 320, 320);
            shade.addColorStop(0, '#c0392b'); shade.addColorStop(1, '#f1c40f');
            g.fillStyle = shade; g.fillRect(0, 0, 320, 320);
            g.fillStyle = '#fff'; g.font = 'bold 40px sans-serif'; g.fillText('ZARNIK', 80, 170);
            return canvas.toDataURL('image/jpeg', 0.8).split(',')[1];""")

    def openShop(self):
        self.browser.get(self.base + "/shop")
        WebDriverWait(self.browser, 10).until(lambda b: b.execute_script("return document.readyState") == "complete")

    def test_1_lists_exactly_the_products_with_photo_and_price_escaped(self):
        self.openShop()
        cards = self.browser.find_elements(By.CSS_SELECTOR, "article.product")
        names = [card.find_element(By.TAG_NAME, "h2").text for card in cards]
        self.assertEqual(names, ["Cotton Kurta", "Linen Shirt", "Silk Saree <script>alert(1)</script>"])
        self.assertEqual(self.browser.find_element(By.TAG_NAME, "h1").text, "Asha <Textiles> & Sons")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "main script, main b"), [], "record text stays text")

        kurta = Select(cards[0].find_element(By.CSS_SELECTOR, "select.variant"))
        self.assertEqual([option.text for option in kurta.options],
                         ["M · Blue – ₹1,499.00", "XL · <b>Red</b> – ₹1,649.00"], "only sizes in stock")
        self.assertEqual(cards[1].find_element(By.CSS_SELECTOR, ".sold-out").text, "Sold out")
        self.assertEqual(cards[2].find_element(By.CSS_SELECTOR, ".price").text, "₹1,23,456.50")
        self.assertTrue(self.browser.execute_script(
            "return [...document.images].every(i => i.complete && i.naturalWidth === 320)"), "the photos load")
        self.assertIn("Payment on delivery", self.browser.find_element(By.ID, "cart").get_attribute("textContent"))

    def test_2_an_order_from_the_form_reaches_the_devices_with_the_services_total(self):
        self.openShop()
        cards = self.browser.find_elements(By.CSS_SELECTOR, "article.product")
        kurta = Select(cards[0].find_element(By.CSS_SELECTOR, "select.variant"))
        kurta.select_by_value("1000000003")
        self.assertEqual(cards[0].find_element(By.CSS_SELECTOR, ".price").text, "₹1,649.00")
        cards[0].find_element(By.CSS_SELECTOR, "button.add").click()
        cards[0].find_element(By.CSS_SELECTOR, "button.add").click()
        cards[2].find_element(By.CSS_SELECTOR, "button.add").click()
        self.assertEqual(self.browser.find_element(By.ID, "cart-total").text, "Total ₹1,26,754.50, pay on delivery")
        # A customer who edits the page's prices changes nothing the shop receives.
        self.browser.execute_script("document.querySelectorAll('option').forEach(o => o.dataset.price = '1')")
        for field, text in (("order-name", "Meena <Rao>"), ("order-phone", "+91 98765 43210"),
                            ("order-address", "12 MG Road, Pune"), ("order-note", "Call first")):
            self.browser.find_element(By.ID, field).send_keys(text)
        os.makedirs(ARTEFACTS, exist_ok=True)
        self.browser.save_screenshot(os.path.join(ARTEFACTS, "shop_page_phone_cart.png"))
        self.browser.find_element(By.ID, "place-order").click()
        message = WebDriverWait(self.browser, 10).until(
            lambda b: b.find_element(By.ID, "order-message").text or None)
        self.assertEqual(message, "Thank you! Your order W-1 is placed. Total ₹1,26,754.50, to pay on delivery. "
                                  "The shop will call you.")

        orders = [c for c in self.sync([])["changes"] if c["s"] == "orders"]
        self.assertEqual(len(orders), 1)
        order = orders[0]["d"]
        self.assertEqual((order["name"], order["phone"], order["address"], order["note"], order["status"]),
                         ("Meena <Rao>", "+91 98765 43210", "12 MG Road, Pune", "Call first", "new"))
        self.assertEqual(order["total"], 126754.5)
        self.assertEqual([(i["variantId"], i["name"], i.get("size"), i.get("color"), i["qty"], i["price"]) for i in order["items"]],
                         [(1000000003, "Cotton Kurta", "XL", "<b>Red</b>", 2, 1649.0),
                          (1000000004, "Silk Saree <script>alert(1)</script>", None, "Maroon", 1, 123456.5)])

    def test_3_the_closed_shop_says_so_and_takes_no_order(self):
        self.assertEqual(self.sync([put("settings", 0, {"shopName": "Asha <Textiles> & Sons", "storeOn": False},
                                        self.acked + 1)])["acked"], self.acked + 1)
        type(self).acked += 1
        self.openShop()
        self.assertEqual(self.browser.find_element(By.ID, "closed").text,
                         "This shop is not taking online orders right now. Please visit again later.")
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "article.product, form"), [])
        refused = post(self.base, "/api/orders", {"name": "A", "phone": "9876543210", "address": "B",
                                                  "items": [{"variantId": 1000000001, "qty": 1}]})
        self.assertEqual(refused["error"], "This shop does not take online orders now.")

    def test_0_phone_width_screenshot(self):
        self.openShop()
        height = self.browser.execute_script("return document.documentElement.scrollHeight")
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                     {"width": 390, "height": min(height, 2400), "deviceScaleFactor": 1, "mobile": True})
        os.makedirs(ARTEFACTS, exist_ok=True)
        self.browser.save_screenshot(os.path.join(ARTEFACTS, "shop_page_phone.png"))
        self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
