'use strict';
// The shop page's cart and order form. Texts go into the page only as text,
// never as HTML; the service works out the prices and the total itself.
(function () {
  const cart = new Map();  // variant id -> {label, price, qty}

  // ₹ with Indian digit grouping and two decimals, as the shop's bills show money.
  function rupees(amount) {
    const paise = Math.round(Math.abs(amount) * 100);
    const whole = String(Math.floor(paise / 100));
    let grouped = whole.slice(-3);
    let head = whole.slice(0, -3);
    while (head.length > 2) {
      grouped = head.slice(-2) + ',' + grouped;
      head = head.slice(0, -2);
    }
    if (head) grouped = head + ',' + grouped;
    return (amount < 0 && paise > 0 ? '-' : '') + '₹' + grouped + '.' + String(paise % 100).padStart(2, '0');
  }

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  function showCart() {
    const lines = document.getElementById('cart-lines');
    lines.replaceChildren();
    let total = 0;
    for (const [id, line] of cart) {
      total += line.qty * line.price;
      const item = element('li');
      item.dataset.variant = id;
      item.append(element('span', line.qty + ' × ' + line.label), element('span', rupees(line.qty * line.price)));
      const remove = element('button', 'Remove', 'remove');
      remove.type = 'button';
      remove.addEventListener('click', () => { cart.delete(id); showCart(); });
      item.append(remove);
      lines.append(item);
    }
    document.getElementById('cart-empty').hidden = cart.size > 0;
    document.getElementById('order-form').hidden = cart.size === 0;
    document.getElementById('cart-total').textContent = cart.size > 0 ? 'Total ' + rupees(total) + ', pay on delivery' : '';
  }

  function addToCart(card) {
    const option = card.querySelector('select.variant').selectedOptions[0];
    const name = card.querySelector('h2').textContent;
    const line = cart.get(option.value) || { label: name + ' (' + option.dataset.label + ')', price: Number(option.dataset.price), qty: 0 };
    line.qty += 1;
    cart.set(option.value, line);
    document.getElementById('order-message').textContent = '';
    showCart();
  }

  function say(text, isError) {
    const message = document.getElementById('order-message');
    message.textContent = text;
    message.className = isError ? 'error' : '';
  }

  async function placeOrder(event) {
    event.preventDefault();
    const value = (id) => document.getElementById(id).value.trim();
    const items = Array.from(cart, ([id, line]) => ({ variantId: Number(id), qty: line.qty }));
    const button = document.getElementById('place-order');
    button.disabled = true;
    try {
      const reply = await fetch('api/orders', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name: value('order-name'), phone: value('order-phone'), address: value('order-address'),
                               note: value('order-note'), items }),
      });
      const answer = await reply.json().catch(() => ({}));
      if (answer.ok !== true) {
        say(typeof answer.error === 'string' ? answer.error : 'The order could not be placed. Try again.', true);
        return;
      }
      cart.clear();
      showCart();
      document.getElementById('order-form').reset();
      say('Thank you! Your order W-' + answer.order + ' is placed. Total ' + rupees(answer.total) +
          ', to pay on delivery. The shop will call you.', false);
    } catch (error) {
      say('No connection. Check the internet and try again.', true);
    } finally {
      button.disabled = false;
    }
  }

  function start() {
    for (const card of document.querySelectorAll('.product')) {
      const select = card.querySelector('select.variant');
      if (!select) continue;
      select.addEventListener('change', () => {
        card.querySelector('.price').textContent = select.selectedOptions[0].dataset.priceText;
      });
      card.querySelector('button.add').addEventListener('click', () => addToCart(card));
    }
    const form = document.getElementById('order-form');
    if (form) form.addEventListener('submit', placeOrder);
  }

  document.addEventListener('DOMContentLoaded', start);
})();
