'use strict';
// The page of `zuvo --serve`: host cards, wake buttons, group filter and live states. Every name is
// put in as text (textContent), never as markup.
(() => {
  const $ = (id) => document.getElementById(id);
  const tokenKey = 'quorvel.token';
  const stateTexts = {
    'online': 'Online', 'offline': 'Offline', 'starting': 'Starting',
    'shutting-down': 'Shutting down', 'unknown': 'Unknown',
  };
  let token = '';
  let hosts = [];
  let stream = null;

  function storeToken(value) {
    token = value;
    try {
      if (value) localStorage.setItem(tokenKey, value); else localStorage.removeItem(tokenKey);
    } catch (e) { /* private mode: the token lasts as long as the page */ }
  }

  // A pairing link carries the token in its fragment, which never reaches a server; it is taken
  // out of the address bar at once.
  function readToken() {
    const match = /(?:^#|&)token=([^&]+)/.exec(location.hash);
    if (match) {
      storeToken(decodeURIComponent(match[1]));
      history.replaceState(null, '', location.pathname + location.search);
      return;
    }
    try { token = localStorage.getItem(tokenKey) || ''; } catch (e) { token = ''; }
  }

  async function api(method, path, signal) {
    const response = await fetch(path, {
      method, signal, cache: 'no-store', headers: { 'Authorization': 'Bearer ' + token },
    });
    return response;
  }

  async function json(response) {
    try { return await response.json(); } catch (e) { return null; }
  }

  function say(text, isError) {
    const message = $('message');
    message.textContent = text;
    message.hidden = !text;
    message.classList.toggle('error', !!isError);
  }

  function showPairing(show) {
    $('pair').hidden = !show;
    if (show) $('token-input').focus();
  }

  function refused(status, body) {
    if (status === 401) {
      showPairing(true);
      say('The token was not accepted. Paste a token made with zuvo --add-token.', true);
    } else if (status === 403) {
      say('This token may only read; waking needs a full token.', true);
    } else if (status === 429) {
      say('Too many failed attempts from here; try again in a minute.', true);
    } else {
      say((body && body.error) || ('The server answered ' + status + '.'), true);
    }
  }

  function matches(host, query, group) {
    if (group && !host.groups.includes(group)) return false;
    if (!query) return true;
    return [host.name, host.ip, host.mac, host.comment].some((t) => (t || '').toLowerCase().includes(query));
  }

  function card(host) {
    const article = document.createElement('article');
    article.className = 'card state-' + host.state;
    article.dataset.name = host.name;
    const title = document.createElement('h2');
    title.textContent = host.name;
    const state = document.createElement('span');
    state.className = 'state';
    state.textContent = stateTexts[host.state] || host.state;
    title.append(state);
    const details = document.createElement('div');
    details.className = 'details';
    details.textContent = [host.ip, host.mac].filter(Boolean).join(' · ');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Wake';
    button.setAttribute('aria-label', 'Wake ' + host.name);
    button.addEventListener('click', () => wake('hosts', host.name, button));
    article.append(title, button, details);
    if (host.comment) {
      const comment = document.createElement('p');
      comment.className = 'comment';
      comment.textContent = host.comment;
      article.append(comment);
    }
    return article;
  }

  function render() {
    const query = $('search').value.trim().toLowerCase();
    const group = $('group').value;
    const list = $('hosts');
    const shown = hosts.filter((h) => matches(h, query, group)).map(card);
    if (shown.length === 0 && token) {
      const empty = document.createElement('p');
      empty.className = 'empty';
      empty.textContent = hosts.length ? 'No host matches.' : 'The hosts file has no hosts.';
      shown.push(empty);
    }
    list.replaceChildren(...shown);
    $('wake-group').disabled = !group;
  }

  function fillGroups(groups) {
    const select = $('group');
    const chosen = select.value;
    const options = [new Option('All hosts', '')];
    for (const g of groups) options.push(new Option(g.name, g.name));
    select.replaceChildren(...options);
    select.value = groups.some((g) => g.name === chosen) ? chosen : '';
  }

  async function load() {
    const [hostAnswer, groupAnswer] = await Promise.all([api('GET', '/api/v1/hosts'), api('GET', '/api/v1/groups')]);
    if (!hostAnswer.ok) { refused(hostAnswer.status, await json(hostAnswer)); return false; }
    hosts = (await json(hostAnswer)) || [];
    fillGroups(groupAnswer.ok ? ((await json(groupAnswer)) || []) : []);
    render();
    return true;
  }

  async function wake(kind, name, button) {
    button.disabled = true;
    try {
      const response = await api('POST', '/api/v1/' + kind + '/' + encodeURIComponent(name) + '/wake');
      const body = await json(response);
      if (response.status === 202) {
        say(body.woken.length ? 'Wake sent to ' + body.woken.join(', ') + '.' : 'Nobody to wake in ' + name + '.');
      } else {
        refused(response.status, body);
      }
    } catch (e) {
      say('The server cannot be reached.', true);
    } finally {
      button.disabled = kind === 'groups' ? !$('group').value : false;
    }
  }

  function setLive(on) {
    const live = $('live');
    live.classList.toggle('on', on);
    live.textContent = on ? 'live' : 'offline';
    live.title = on ? 'Live states: on' : 'Live states: off';
  }

  function applyChange(change) {
    for (const host of hosts) {
      if (host.name === change.name) host.state = change.state;
    }
    for (const article of document.querySelectorAll('.card')) {
      if (article.dataset.name !== change.name) continue;
      article.className = 'card state-' + change.state;
      article.querySelector('.state').textContent = stateTexts[change.state] || change.state;
    }
  }

  function onEventBlock(block) {
    let event = 'message';
    let data = '';
    for (const line of block.split('\n')) {
      if (line.startsWith('event:')) event = line.slice(6).trim();
      else if (line.startsWith('data:')) data += line.slice(5).trim();
    }
    if (event === 'state' && data) applyChange(JSON.parse(data));
  }

  // The event stream through fetch: EventSource cannot send the Authorization header.
  async function listen() {
    const controller = new AbortController();
    stream = controller;
    let retry = true;
    try {
      const response = await api('GET', '/api/v1/events', controller.signal);
      if (!response.ok || !response.body) {
        retry = response.status !== 401 && response.status !== 403;
        refused(response.status, await json(response));
        return;
      }
      setLive(true);
      // Read after the stream is open, so that no change falls in between.
      await load();
      const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
      let buffer = '';
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        buffer += value.replace(/\r/g, '');
        let end;
        while ((end = buffer.indexOf('\n\n')) >= 0) {
          onEventBlock(buffer.slice(0, end));
          buffer = buffer.slice(end + 2);
        }
      }
    } catch (e) {
      /* the connection dropped; try again below */
    } finally {
      setLive(false);
      if (retry && stream === controller) setTimeout(listen, 3000);
    }
  }

  function start() {
    if (stream) stream.abort();
    stream = null;
    if (!token) {
      showPairing(true);
      say('Paste an access token to see the hosts.');
      return;
    }
    showPairing(false);
    say('');
    listen();
  }

  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    storeToken($('token-input').value.trim());
    $('token-input').value = '';
    start();
  });
  $('token-button').addEventListener('click', () => showPairing($('pair').hidden));
  $('search').addEventListener('input', render);
  $('group').addEventListener('change', render);
  $('wake-group').addEventListener('click', (event) => wake('groups', $('group').value, event.currentTarget));

  readToken();
  start();
})();
