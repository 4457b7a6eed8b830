// The smallest cpp-httplib program: one GET route with a fixed answer, on its thread pool.
#include <httplib.h>

#include <cstdlib>

int main(int argc, char* argv[])
{
    httplib::Server server;
    // Without it every answer waits for the delayed acknowledgement (about 40 ms).
    server.set_tcp_nodelay(true);
    server.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello\n", "text/plain");
    });
    return server.listen("127.0.0.1", argc > 1 ? std::atoi(argv[1]) : 8788) ? 0 : 1;
}
