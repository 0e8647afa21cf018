// A stand-in for the web map service's script, served by the tests from 127.0.0.1: the classes and events
// the map page uses, with state a test can read (window.fakeMaps) and a plain drawing so that a screenshot
// shows the drawn points and zones. The server appends the call of the page's callback.
(function () {
    var fake = { maps: [], markers: [], polygons: [] };
    window.fakeMaps = fake;

    function LatLng(lat, lng) { this._lat = Number(lat); this._lng = Number(lng); }
    LatLng.prototype.lat = function () { return this._lat; };
    LatLng.prototype.lng = function () { return this._lng; };

    function Size(w, h) { this.width = w; this.height = h; }
    function Point(x, y) { this.x = x; this.y = y; }

    function MVCArray(items) { this._a = (items || []).slice(); }
    MVCArray.prototype.getLength = function () { return this._a.length; };
    MVCArray.prototype.getArray = function () { return this._a; };
    MVCArray.prototype.getAt = function (i) { return this._a[i]; };
    MVCArray.prototype.push = function (x) { this._a.push(x); redraw(); return this._a.length; };
    MVCArray.prototype.insertAt = function (i, x) { this._a.splice(i, 0, x); redraw(); };
    MVCArray.prototype.removeAt = function (i) { var x = this._a.splice(i, 1)[0]; redraw(); return x; };
    MVCArray.prototype.setAt = function (i, x) { this._a[i] = x; redraw(); };
    MVCArray.prototype.clear = function () { this._a = []; redraw(); };

    var listeners = [];
    var event = {
        addListener: function (target, name, handler) {
            var l = { target: target, name: name, handler: handler };
            listeners.push(l);
            return l;
        },
        trigger: function (target, name, arg) {
            listeners.slice().forEach(function (l) {
                if (l.target === target && l.name === name)
                    l.handler(arg);
            });
        }
    };

    function Map(element, options) {
        this.element = element;
        this.options = options;
        this.center = options.center;
        this.zoom = options.zoom;
        fake.maps.push(this);
        redraw();
    }
    Map.prototype.setCenter = function (c) { this.center = c; redraw(); };
    Map.prototype.getCenter = function () { return this.center; };
    Map.prototype.setZoom = function (z) { this.zoom = z; redraw(); };
    Map.prototype.getZoom = function () { return this.zoom; };

    function Marker(options) {
        this.options = options || {};
        this.position = this.options.position;
        this.title = this.options.title;
        this.map = this.options.map || null;
        fake.markers.push(this);
        redraw();
    }
    Marker.prototype.setMap = function (m) { this.map = m; redraw(); };
    Marker.prototype.getMap = function () { return this.map; };
    Marker.prototype.setTitle = function (t) { this.title = t; };
    Marker.prototype.getTitle = function () { return this.title; };
    Marker.prototype.getPosition = function () { return this.position; };
    Marker.prototype.setPosition = function (p) { this.position = p; redraw(); };

    function Polygon(options) {
        this.options = options || {};
        this.map = this.options.map || null;
        this.visible = true;
        this.paths = this.options.paths ? new MVCArray([new MVCArray(this.options.paths)]) : new MVCArray([]);
        fake.polygons.push(this);
        redraw();
    }
    Polygon.prototype.setMap = function (m) { this.map = m; redraw(); };
    Polygon.prototype.getMap = function () { return this.map; };
    Polygon.prototype.setPaths = function (p) { this.paths = p; redraw(); };
    Polygon.prototype.getPath = function () { return this.paths.getAt(0); };
    Polygon.prototype.setVisible = function (v) { this.visible = v; redraw(); };
    Polygon.prototype.getVisible = function () { return this.visible; };

    // Equirectangular drawing around the centre, enough to see what the page drew.
    var pending = false;
    function redraw() {
        if (pending)
            return;
        pending = true;
        setTimeout(function () { pending = false; draw(); }, 0);
    }
    function draw() {
        var map = fake.maps[0];
        if (!map || !map.element)
            return;
        var w = map.element.clientWidth || 600;
        var h = map.element.clientHeight || 400;
        var scale = 256 * Math.pow(2, map.zoom) / 360;
        function xy(p) {
            return [(p.lng() - map.center.lng()) * scale + w / 2, (map.center.lat() - p.lat()) * scale * 1.2 + h / 2];
        }
        var svg = '<svg xmlns="http://www.w3.org/2000/svg" width="' + w + '" height="' + h + '">' +
                  '<rect width="100%" height="100%" fill="#e8eef2"/>';
        for (var gx = 0; gx < w; gx += 40)
            svg += '<line x1="' + gx + '" y1="0" x2="' + gx + '" y2="' + h + '" stroke="#d0d8de"/>';
        for (var gy = 0; gy < h; gy += 40)
            svg += '<line x1="0" y1="' + gy + '" x2="' + w + '" y2="' + gy + '" stroke="#d0d8de"/>';
        fake.polygons.forEach(function (poly) {
            if (!poly.map || !poly.visible || poly.paths.getLength() === 0)
                return;
            var pts = poly.getPath().getArray().map(function (p) { return xy(p).join(','); }).join(' ');
            var fill = poly.options.fillColor || '#FF0000';
            var op = poly.options.fillOpacity === undefined ? 0.3 : poly.options.fillOpacity;
            var sop = poly.options.strokeOpacity === undefined ? 1 : poly.options.strokeOpacity;
            svg += '<polygon points="' + pts + '" fill="' + fill + '" fill-opacity="' + op + '" stroke="' + fill +
                   '" stroke-opacity="' + Math.max(sop, 0.6) + '"/>';
        });
        fake.markers.forEach(function (m) {
            if (!m.map)
                return;
            var p = xy(m.position);
            var icon = m.options.icon || {};
            var size = icon.size || new Size(7, 7);
            var anchor = icon.anchor || new Point(3, 3);
            svg += '<image href="' + icon.url + '" x="' + (p[0] - anchor.x) + '" y="' + (p[1] - anchor.y) +
                   '" width="' + size.width + '" height="' + size.height + '"/>';
            if (m.options.label)
                svg += '<text x="' + p[0] + '" y="' + (p[1] + 3) + '" font-size="' + m.options.label.fontSize +
                       '" text-anchor="middle" font-family="sans-serif">' + m.options.label.text + '</text>';
        });
        map.element.innerHTML = svg + '</svg>';
    }

    window.google = {
        maps: {
            LatLng: LatLng, Size: Size, Point: Point, MVCArray: MVCArray, Map: Map, Marker: Marker,
            Polygon: Polygon, event: event,
            ZoomControlStyle: { SMALL: 1 }, MapTypeId: { ROADMAP: 'roadmap' }
        }
    };
})();
